// Audio files as a careless or hostile user hands them to the renderer: metadata that nests too
// deep, headers that promise more than the file holds, files cut while they render, sample
// encodings JUCE's own readers refuse or misread, and samples that are not numbers.

#include <catch2/catch.hpp>

#include "render/AudioFiles.h"
#include "render/RenderJob.h"
#include "support/RenderFixture.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

using namespace ombrel::render;
using namespace render_fixture;

namespace
{
//==============================================================================
// Files built byte by byte, so that headers can say what a writer never would.

std::string littleEndian (std::uint64_t value, int bytes)
{
    // Byte i of the result carries bits 8i to 8i+7 of value, lowest first, so littleEndian
    // (0x1234, 2) gives the bytes 0x34, 0x12. Bits above 8 * bytes are dropped, so a negative
    // number cast to uint64 comes out as its two's-complement low bytes.
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += (char) ((value >> (8 * i)) & 0xff);
    return text;
}

// The same bytes in the opposite order, most significant first, as the AIFF and FLAC fields use:
// bigEndian (0x1234, 2) gives 0x12, 0x34.
std::string bigEndian (std::uint64_t value, int bytes)
{
    std::string text;
    for (int i = bytes - 1; i >= 0; --i)
        text += (char) ((value >> (8 * i)) & 0xff);
    return text;
}

/** A RIFF-style chunk: its ID, its size (the body's unless claimed otherwise), the body, a pad byte. */
std::string chunk (const std::string& id, const std::string& body, std::optional<std::uint32_t> claimedSize = {}, bool bigEndianSize = false)
{
    // The size field normally equals the body length without the pad byte. A claimed size lets a
    // header promise more than the body holds while the bytes written stay the same.
    const auto size = claimedSize.value_or ((std::uint32_t) body.size());
    // An odd-length body gets one zero byte after it, so the next chunk starts on an even offset
    // as RIFF and IFF chunks require. The pad is never counted in the size.
    return id + (bigEndianSize ? bigEndian (size, 4) : littleEndian (size, 4)) + body + (body.size() % 2 == 1 ? std::string (1, '\0') : std::string());
}

/** How samples are stored: container bytes, meaningful bits, integer or float, byte order. */
struct SampleLayout
{
    // The defaults describe plain 16-bit signed little-endian PCM, so { 2, 12 } reads as 12
    // meaningful bits in a 2-byte container.
    int containerBytes = 2;
    // For integers, these are the bits that carry the sample, and encode fills the rest of the
    // container with low-order zeros. It is also the value written to the header's bits or
    // sample-size field, even for floats.
    int validBits = 16;
    bool floatingPoint = false;
    // Only the sample bytes follow this flag; chunk and header fields keep their format's own byte
    // order.
    bool bigEndianBytes = false;
    // When set, encode adds 128 to each stored integer, so silence is stored as 128 and -1.0 as 0.
    bool unsignedBytes = false;   // WAV's 8-bit samples
};

/** The value a reader must give for a sample stored in the layout: the stored integer over full
    scale, or the float itself. */
float storedValue (float sample, const SampleLayout& layout)
{
    // A float stored in 4 or 8 bytes reads back as the same float, since widening a float to
    // double and narrowing it back is exact.
    if (layout.floatingPoint)
        return layout.containerBytes == 4 ? sample : (float) (double) sample;

    // Full scale is 2^(validBits - 1): 32768 for 16 bits, 2048 for 12 and 128 for 8.
    const auto fullScale = std::ldexp (1.0, layout.validBits - 1);
    // The sample is clamped to what a signed integer of validBits can hold and rounded to the
    // nearest step. For 16 bits, 1.0 becomes 32767, 0.5 becomes 16384 and -1.0 stays -32768.
    const auto quantised = std::round (juce::jlimit (-1.0, 1.0 - 1.0 / fullScale, (double) sample) * fullScale);
    // Dividing by full scale again gives 32767 / 32768, about 0.99997, for an input of 1.0: the
    // exact value a correct reader returns.
    return (float) (quantised / fullScale);
}

std::string encode (const juce::AudioBuffer<float>& buffer, const SampleLayout& layout)
{
    // Samples are interleaved frame by frame, with channel 0, then channel 1 and so on in each
    // frame, as both WAV data and AIFF sound chunks lay them out.
    std::string data;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto sample = buffer.getSample (c, i);
            std::uint64_t bits = 0;

            // A 4-byte float is stored as its own bit pattern, copied with memcpy rather than a
            // cast, so the bits are not converted to an integer.
            if (layout.floatingPoint && layout.containerBytes == 4)
            {
                std::uint32_t word;
                std::memcpy (&word, &sample, 4);
                bits = word;
            }
            else if (layout.floatingPoint)
            {
                // An 8-byte container holds the sample widened to double, which is the same value.
                const auto wide = (double) sample;
                std::memcpy (&bits, &wide, 8);
            }
            else
            {
                // storedValue times full scale is a whole number within the signed range, so the
                // cast to int64 loses nothing.
                const auto fullScale = std::ldexp (1.0, layout.validBits - 1);
                auto value = (std::int64_t) (storedValue (sample, layout) * fullScale);
                // Multiplying rather than shifting moves the bits to the top of the container
                // without left-shifting a negative value. A 12-bit sample in 16 bits is multiplied
                // by 16, 20 in 24 also by 16, and 24 in 32 by 256.
                value *= (std::int64_t) 1 << (layout.containerBytes * 8 - layout.validBits);   // left-justified
                if (layout.unsignedBytes)
                    value += 128;
                // A negative value becomes a large uint64 whose low containerBytes bytes are its
                // two's-complement form, and the byte writers keep only those bytes.
                bits = (std::uint64_t) value;
            }

            // The AIFF layouts set bigEndianBytes, and the little-endian AIFC case leaves it
            // clear.
            data += layout.bigEndianBytes ? bigEndian (bits, layout.containerBytes) : littleEndian (bits, layout.containerBytes);
        }
    }
    return data;
}

std::string wavFormatChunk (int channels, int sampleRate, const SampleLayout& layout, bool extensible)
{
    // Block align is the number of bytes in one frame, such as 4 for 16-bit stereo. The byte rate
    // is that times the sample rate.
    const auto blockAlign = channels * layout.containerBytes;
    // Format tag 1 is integer PCM and 3 is IEEE float. An extensible chunk writes 0xFFFE in the
    // tag field and carries the real tag in its sub-format.
    const auto tag = layout.floatingPoint ? 3 : 1;
    auto body = littleEndian (extensible ? 0xfffeu : (std::uint64_t) tag, 2) + littleEndian ((std::uint64_t) channels, 2) + littleEndian ((std::uint64_t) sampleRate, 4)
                + littleEndian ((std::uint64_t) (sampleRate * blockAlign), 4) + littleEndian ((std::uint64_t) blockAlign, 2);

    // The plain chunk is 16 bytes, and its last field is the bits per sample taken from validBits,
    // so a 12-bit layout declares 12 in a 2-byte container.
    if (! extensible)
        return chunk ("fmt ", body + littleEndian ((std::uint64_t) layout.validBits, 2));

    // The extensible tail holds the container bits in the bits-per-sample field, an extension size
    // of 22, the valid bits, a channel mask of 4 for mono and 3 for stereo, then the format tag
    // and fixed bytes that fill out the sub-format. That makes 40 bytes of body in all.
    body += littleEndian ((std::uint64_t) layout.containerBytes * 8, 2) + littleEndian (22, 2) + littleEndian ((std::uint64_t) layout.validBits, 2)
            + littleEndian (channels == 1 ? 4 : 3, 4) + littleEndian ((std::uint64_t) tag, 2)
            + std::string ("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
    return chunk ("fmt ", body);
}

std::string wavFile (const std::string& chunks)
{
    // The RIFF size counts the WAVE tag and every chunk, but not the 8 bytes of the RIFF header
    // itself.
    return "RIFF" + littleEndian (4 + chunks.size(), 4) + "WAVE" + chunks;
}

std::string wav (const juce::AudioBuffer<float>& buffer, const SampleLayout& layout, bool extensible = false, const std::string& extraChunks = {})
{
    // Any extra chunks go between the format and data chunks, so a reader meets them before any
    // sample. The rate is the fixture's rate.
    return wavFile (wavFormatChunk (buffer.getNumChannels(), (int) rate, layout, extensible) + extraChunks + chunk ("data", encode (buffer, layout)));
}

/** An 80-bit extended float, as AIFF stores its sample rate (whole rates only). */
std::string extended (double value)
{
    // The loop finds the largest power of two not above value. For 48000 it gives exponent 15,
    // because 32768 <= 48000 < 65536; for values below 2 the exponent stays 0.
    int exponent = 0;
    while (std::ldexp (1.0, exponent + 1) <= value)
        ++exponent;
    // Scaling by 2^(63 - exponent) puts the leading one at bit 63, the explicit integer bit of the
    // 80-bit format, with the rest of value below it.
    const auto mantissa = (std::uint64_t) std::ldexp (value, 63 - exponent);
    // The exponent is biased by 16383 and the sign bit is left zero. For 48000 the result is 16398
    // followed by 48000 * 2^48.
    return bigEndian ((std::uint64_t) (16383 + exponent), 2) + bigEndian (mantissa, 8);
}

std::string aiff (const juce::AudioBuffer<float>& buffer, const SampleLayout& layout, const char* compression = nullptr,
                  std::optional<std::uint32_t> claimedFrames = {})
{
    // COMM holds the channel count, a frame count that claimedFrames can push beyond the samples
    // written, the sample size from validBits, and the 80-bit rate.
    auto common = bigEndian ((std::uint64_t) buffer.getNumChannels(), 2) + bigEndian (claimedFrames.value_or ((std::uint32_t) buffer.getNumSamples()), 4)
                  + bigEndian ((std::uint64_t) layout.validBits, 2) + extended (rate);
    // An AIFC common chunk adds the 4-character compression type and a Pascal string for its name.
    // An empty name is a zero count byte plus one pad byte.
    if (compression != nullptr)
        common += std::string (compression) + std::string (2, '\0');   // an empty name, padded

    // Both chunks take big-endian sizes. The sound chunk starts with 8 zero bytes for its offset
    // and block-size fields.
    const auto body = chunk ("COMM", common, {}, true) + chunk ("SSND", std::string (8, '\0') + encode (buffer, layout), {}, true);
    // Any compression type, even the one for little-endian integers, makes the form AIFC.
    const std::string kind = compression != nullptr ? "AIFC" : "AIFF";
    // The FORM size counts the 4-byte form type and the chunks, but not the FORM header itself.
    return "FORM" + bigEndian (4 + body.size(), 4) + kind + body;
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    // REQUIRE stops the test at once if the file cannot be written, so later steps never run on a
    // stale or missing file.
    REQUIRE (file.replaceWithData (bytes.data(), bytes.size()));
}

std::string bytesOf (const juce::File& file)
{
    // The whole file is loaded, so the damaged-file cases can patch or cut the bytes that JUCE's
    // writers produced.
    juce::MemoryBlock block;
    REQUIRE (file.loadFileAsData (block));
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

/** Elements nested as deep as asked, the way a hostile iXML or axml chunk holds them. */
std::string nestedXml (int levels)
{
    // Each level adds 3 bytes for <a> and 4 for </a>, hence the reserve. 30000 levels make 210000
    // bytes that nest 30000 deep and hold nothing else.
    std::string text;
    text.reserve ((size_t) levels * 7);
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

/** Reads a whole file the renderer's way, or fails the test. */
juce::AudioBuffer<float> readThroughRenderer (const juce::File& file, unsigned int* bitsPerSample = nullptr)
{
    // Opening goes through the renderer's own AudioFiles, so the test sees the format choices and
    // refusals the renderer makes.
    AudioFiles files;
    std::unique_ptr<juce::AudioFormatReader> reader;
    const auto opened = files.open (file, reader);
    // INFO attaches the open error to the REQUIRE below, so a refused file shows why it was
    // refused.
    INFO (opened.getErrorMessage());
    REQUIRE (opened.wasOk());

    // The buffer takes the reader's channel count and full length, so one call starting at sample
    // 0 reads the whole file.
    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
    REQUIRE (reader->read (&samples, 0, samples.getNumSamples(), 0, true, true));
    // The depth is handed back only when the caller asks for it, and only after the read has
    // succeeded.
    if (bitsPerSample != nullptr)
        *bitsPerSample = reader->bitsPerSample;
    return samples;
}

/** Renders with `bad` as the input, or as the side-chain of `good`: the render must fail with
    an error that names `bad` and gives the reason, and write nothing. */
void requireRefused (const juce::File& good, const juce::File& bad, bool asSidechain, const juce::String& reason)
{
    // The output goes next to the bad file, so the folder listing taken before the run shows any
    // output or temporary file a refused render leaves.
    const auto folder = bad.getParentDirectory();
    RenderJobSettings settings;
    // As the input, bad is rendered alone. As the side-chain, good is the input, so only the
    // side-chain can make the render fail.
    settings.input = asSidechain ? good : bad;
    settings.sidechain = asSidechain ? bad : juce::File();
    settings.output = folder.getChildFile ("out.wav");
    const auto namesBefore = fileNamesIn (folder);

    const auto result = runJob (settings);
    CHECK (result.outcome == RenderJob::Outcome::failed);
    // Both the file name and the reason must appear in the one error string.
    CHECK (result.error.contains (bad.getFileName()));
    CHECK (result.error.contains (reason));
    // The same names before and after show that neither out.wav nor any temporary file was left.
    CHECK (fileNamesIn (folder) == namesBefore);
}

juce::AudioBuffer<float> asStored (const juce::AudioBuffer<float>& buffer, const SampleLayout& layout)
{
    // Each sample goes through storedValue. The result is the buffer a correct reader must return
    // for the layout, clamped and quantised just as encode stored it.
    juce::AudioBuffer<float> stored (buffer.getNumChannels(), buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            stored.setSample (c, i, storedValue (buffer.getSample (c, i), layout));
    return stored;
}
} // namespace

//==============================================================================
TEST_CASE ("Every PCM layout of WAV and AIFF reads as the samples it holds", "[renderer][input]")
{
    // Each generated layout is written by hand, read through the renderer and compared sample for
    // sample.
    struct Case
    {
        const char* name;
        const char* extension;
        SampleLayout layout;
        bool extensible;
        const char* aiffCompression;   // nullptr: WAV, or AIFF without compression when the extension is aiff
    };
    // The layout fields are, in order, container bytes, valid bits, float, big-endian and
    // unsigned. So { 3, 20 } is 20 bits in 3 bytes, and { 1, 8, false, true } is signed big-endian
    // 8-bit.
    const auto c = GENERATE (Case { "WAV 8-bit unsigned", "wav", { 1, 8, false, false, true }, false, nullptr },
                             Case { "WAV 12-bit in 16", "wav", { 2, 12 }, false, nullptr },
                             Case { "WAV 16-bit", "wav", { 2, 16 }, false, nullptr },
                             Case { "WAV 20-bit in 24, extensible", "wav", { 3, 20 }, true, nullptr },
                             Case { "WAV 24-bit", "wav", { 3, 24 }, false, nullptr },
                             Case { "WAV 24-bit in 32, extensible", "wav", { 4, 24 }, true, nullptr },
                             Case { "WAV 32-bit", "wav", { 4, 32 }, false, nullptr },
                             Case { "WAV 32-bit float", "wav", { 4, 32, true }, false, nullptr },
                             Case { "WAV 32-bit float, extensible", "wav", { 4, 32, true }, true, nullptr },
                             Case { "WAV 64-bit float", "wav", { 8, 64, true }, false, nullptr },
                             Case { "AIFF 8-bit", "aiff", { 1, 8, false, true }, false, nullptr },
                             Case { "AIFF 16-bit", "aiff", { 2, 16, false, true }, false, nullptr },
                             Case { "AIFF 24-bit", "aiff", { 3, 24, false, true }, false, nullptr },
                             Case { "AIFC little-endian 16-bit", "aiff", { 2, 16, false, false }, false, "sowt" },
                             Case { "AIFC 32-bit float", "aiff", { 4, 32, true, true }, false, "fl32" },
                             Case { "AIFC 64-bit float", "aiff", { 8, 64, true, true }, false, "fl64" },
                             // The float's own size counts, not the sample size field (here 16 and 0).
                             Case { "AIFC 32-bit float, sample size field 16", "aiff", { 4, 16, true, true }, false, "fl32" },
                             Case { "AIFC 64-bit float, sample size field 0", "aiff", { 8, 0, true, true }, false, "fl64" });
    CAPTURE (c.name);

    const auto folder = test_support::freshTemporaryFolder ("render-input-layouts");
    const auto file = folder.getChildFile (juce::String ("in.") + c.extension);
    const auto signal = burstsWithBleed (2, 3000);
    // WAV cases use wav() and every other case uses aiff(), where the compression field alone
    // decides between AIFF and AIFC.
    writeBytes (file, juce::String (c.extension) == "wav" ? wav (signal, c.layout, c.extensible) : aiff (signal, c.layout, c.aiffCompression));

    unsigned int bits = 0;
    const auto read = readThroughRenderer (file, &bits);
    // The difference must be exactly zero. A reader that misplaces the padding bits, the byte
    // order or the 128 offset misses by at least one step.
    CHECK (largestDifference (read, asStored (signal, c.layout)) == 0.0f);
    // Floats must report their container size, so the AIFC cases with a sample-size field of 16 or
    // 0 still report 32 and 64.
    CHECK (bits == (unsigned int) (c.layout.floatingPoint ? c.layout.containerBytes * 8 : c.layout.validBits));   // what the output's depth follows
}

TEST_CASE ("64-bit float and 12-bit WAV render like any other input", "[renderer][input]")
{
    struct Case
    {
        const char* name;
        SampleLayout layout;
        int outputBits;
    };
    // A 64-bit float input must come out as 32-bit output, and a 12-bit input as 16-bit.
    const auto c = GENERATE (Case { "64-bit float", { 8, 64, true }, 32 }, Case { "12-bit", { 2, 12 }, 16 });
    CAPTURE (c.name);

    const auto folder = test_support::freshTemporaryFolder ("render-input-encodings");
    RenderJobSettings settings;
    settings.input = folder.getChildFile ("in.wav");
    settings.output = folder.getChildFile ("out.wav");
    // The 0.6 s of signal matches the level window checked at the end.
    const auto signal = burstsWithBleed (2, (int) (0.6 * rate));
    writeBytes (settings.input, wav (signal, c.layout));

    const auto result = runJob (settings);
    INFO (result.error);
    REQUIRE (result.outcome == RenderJob::Outcome::finished);

    const auto output = readAudio (settings.output);
    CHECK (output.bits == c.outputBits);
    // The reference processes exactly what the reader should have returned, with no side-chain, no
    // parameter changes, no tempo and latency removed.
    const auto expected = processInProcess (asStored (signal, c.layout), nullptr, {}, std::nullopt, false);
    // A 32-bit output must match exactly. A 16-bit output may differ by one step of 1/32768.
    CHECK (largestDifference (output.samples, expected) <= (c.outputBits == 32 ? 0.0f : 1.0f / 32768.0f));
    CHECK (rmsDecibels (output.samples, 0.0, 0.6) > -40.0);   // not the silence a misread depth gives
}

TEST_CASE ("Metadata in a WAV is never parsed, however deep it nests", "[renderer][input]")
{
    // A recursive parser overflows a small stack on these; the renderer reads no metadata at all.
    const auto chunkId = GENERATE (as<std::string> {}, "iXML", "axml");
    // Each chunk ID is tried in the input and in the side-chain, which makes four runs in all.
    const auto asSidechain = GENERATE (false, true);
    CAPTURE (chunkId, asSidechain);

    const auto folder = test_support::freshTemporaryFolder ("render-input-metadata");
    const auto signal = burstsWithBleed (2, (int) (0.5 * rate));
    const SampleLayout layout { 2, 16 };
    const auto plain = folder.getChildFile ("plain.wav");
    const auto tagged = folder.getChildFile ("tagged.wav");
    writeBytes (plain, wav (signal, layout));
    // The extra chunk sits before the data chunk, so a reader must step over it to reach the
    // samples.
    writeBytes (tagged, wav (signal, layout, false, chunk (chunkId, "<?xml version=\"1.0\"?>" + nestedXml (30000))));

    juce::AudioBuffer<float> read;
    // runOnThreadWithStack reports whether the read ran to completion on a thread with a 256 KB
    // stack. The samples read there must still match.
    REQUIRE (test_support::runOnThreadWithStack (256 * 1024, [&] { read = readThroughRenderer (tagged); }));
    CHECK (largestDifference (read, asStored (signal, layout)) == 0.0f);

    RenderJobSettings settings;
    // Only the file's place changes between runs, and the render must finish either way.
    settings.input = asSidechain ? plain : tagged;
    settings.sidechain = asSidechain ? tagged : juce::File();
    settings.output = folder.getChildFile ("out.wav");
    const auto result = runJob (settings);
    INFO (result.error);
    CHECK (result.outcome == RenderJob::Outcome::finished);
}

TEST_CASE ("A file that ends before its header says is damaged: an error, and nothing written", "[renderer][input]")
{
    const auto folder = test_support::freshTemporaryFolder ("render-input-damaged");
    const auto signal = burstsWithBleed (2, (int) (0.3 * rate));
    const SampleLayout layout { 2, 16 };
    // These are the raw 16-bit stereo samples, reused as the data chunk of every forged WAV and
    // RF64 file.
    const auto samples = encode (signal, layout);

    // Real files from JUCE's writers, for the compressed formats and as the base of cut copies.
    const auto written = [&] (const char* format)
    {
        const auto file = folder.getChildFile (juce::String ("written.") + format);
        // writeAudio is asked for 16 bits in each format, and the bytes read back become the base
        // of the cut and patched copies.
        writeAudio (file, signal, format, 16);
        return bytesOf (file);
    };
    // The bytes are taken by value, and only the first half is kept.
    const auto cutInHalf = [] (std::string bytes) { return bytes.substr (0, bytes.size() / 2); };

    // STREAMINFO's 36-bit sample count sits in the low nibble of byte 21 and bytes 22 to 25.
    const auto flacClaiming = [&] (std::uint64_t frames)
    {
        auto bytes = written ("flac");
        // The signature check makes sure the patched offsets land in STREAMINFO, which follows the
        // 4-byte fLaC mark and a 4-byte block header.
        REQUIRE (bytes.compare (0, 4, "fLaC") == 0);
        // The high nibble of byte 21 belongs to another field and is kept. Only bits 32 to 35 of
        // frames go into the low nibble.
        bytes[21] = (char) ((bytes[21] & 0xf0) | ((frames >> 32) & 0x0f));
        const auto low = bigEndian (frames & 0xffffffffu, 4);
        // The low 32 bits of the count replace bytes 22 to 25, most significant byte first.
        bytes.replace (22, 4, low);
        return bytes;
    };

    const auto good = folder.getChildFile ("good.wav");
    writeBytes (good, wav (signal, layout));

    // One plain 16-bit stereo format chunk is shared by every forged WAV and RF64 case.
    const auto stereo16 = wavFormatChunk (2, (int) rate, layout, false);
    const auto rf64 = [&] (std::uint64_t dataBytes)
    {
        // ds64 holds a 64-bit RIFF size (0 here), a 64-bit data size, a 64-bit sample count of
        // dataBytes / 4 for 16-bit stereo frames, and an empty table count.
        const auto ds64 = chunk ("ds64", littleEndian (0, 8) + littleEndian (dataBytes, 8) + littleEndian (dataBytes / 4, 8) + littleEndian (0, 4));
        // Both 32-bit size fields are 0xFFFFFFFF, which in RF64 sends the reader to ds64 for the
        // real sizes. The data chunk still holds only the 0.3 s of samples.
        return "RF64" + littleEndian (0xffffffffu, 4) + "WAVE" + ds64 + stereo16 + chunk ("data", samples, 0xffffffffu);
    };

    struct Case
    {
        const char* name;
        const char* fileName;
        std::string bytes;
    };
    // In every case the file's bytes run out before its header's promise: forged WAV sizes, AIFF
    // frame counts and FLAC sample counts, and real files cut short.
    const Case cases[] = {
        { "WAV whose data chunk claims 30 s", "claims.wav", wavFile (stereo16 + chunk ("data", samples, (std::uint32_t) (30 * rate * 4))) },
        { "WAV whose data chunk claims 4 GB", "claims4g.wav", wavFile (stereo16 + chunk ("data", samples, 0xfffffff0u)) },
        { "RF64 claiming 2^60 bytes", "claims.rf64.wav", rf64 (std::uint64_t (1) << 60) },
        { "AIFF whose frame count claims more than its sound chunk", "claims.aiff", aiff (signal, { 2, 16, false, true }, nullptr, 10 * (std::uint32_t) rate) },
        { "FLAC claiming 2^36 - 1 samples", "claims.flac", flacClaiming ((std::uint64_t (1) << 36) - 1) },
        { "FLAC claiming ten times its samples", "claims10.flac", flacClaiming ((std::uint64_t) signal.getNumSamples() * 10) },
        { "WAV cut in half", "half.wav", cutInHalf (written ("wav")) },
        { "AIFF cut in half", "half.aiff", cutInHalf (written ("aiff")) },
        { "FLAC cut in half", "half.flac", cutInHalf (written ("flac")) },
        { "Ogg Vorbis cut in half", "half.ogg", cutInHalf (written ("ogg")) },
        { "Ogg Vorbis cut before its last page", "lastpage.ogg", [&] { const auto bytes = written ("ogg"); return bytes.substr (0, bytes.rfind ("OggS")); }() },
    };

    // Each case is written under its own name, tried as input and as side-chain, then deleted.
    for (const auto& c : cases)
    {
        const auto input = folder.getChildFile (c.fileName);
        writeBytes (input, c.bytes);

        for (const auto asSidechain : { false, true })
        {
            INFO (c.name << (asSidechain ? " as side-chain" : " as input"));
            // "damaged" is the one word that every case's error must contain, whatever the format.
            requireRefused (good, input, asSidechain, "damaged");
        }

        input.deleteFile();
    }
}

TEST_CASE ("A file cut while it renders is damaged: an error, and the old output stays", "[renderer][input]")
{
    // Each format is written with JUCE's writers and then rendered while the file shrinks.
    const auto format = GENERATE (as<std::string> {}, "wav", "flac", "aiff", "ogg");
    CAPTURE (format);

    const auto folder = test_support::freshTemporaryFolder ("render-input-cut");
    RenderJobSettings settings;
    settings.input = folder.getChildFile ("long." + format);
    settings.output = folder.getChildFile ("out.wav");
    // Four seconds of input keep the render running well past the point where a fifth of it is
    // done.
    writeAudio (settings.input, burstsWithBleed (2, (int) (4.0 * rate)), format, 16);
    // The old output holds text, so any partial write over it would show in the final check.
    settings.output.replaceWithText ("an earlier render");
    const auto namesBefore = fileNamesIn (folder);

    // The progress hook is called as the render advances, and its fraction passes 0.2 part way
    // through.
    RenderJob::Hooks hooks;
    auto cut = false;
    hooks.progress = [&] (double fraction) {
        // std::exchange sets cut and returns its old value, so the truncation happens on the first
        // call past 0.2 and never again. Halving the size removes samples that have not been read
        // yet.
        if (fraction > 0.2 && ! std::exchange (cut, true))
            REQUIRE (::truncate (settings.input.getFullPathName().toRawUTF8(), settings.input.getSize() / 2) == 0);
    };

    const auto result = runJob (settings, hooks);
    // cut shows that the hook fired before the render ended.
    CHECK (cut);
    CHECK (result.outcome == RenderJob::Outcome::failed);
    CHECK (result.error.contains ("long." + format));
    CHECK (result.error.contains ("damaged"));
    // The unchanged names show that no temporary file is left beside the old output.
    CHECK (fileNamesIn (folder) == namesBefore);
    CHECK (settings.output.loadFileAsString() == "an earlier render");
}

TEST_CASE ("Samples that are not numbers are refused, in the input or the side-chain", "[renderer][input]")
{
    // A quiet NaN and positive infinity are each tried in the input and in the side-chain.
    const auto value = GENERATE (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    const auto asSidechain = GENERATE (false, true);
    CAPTURE (value, asSidechain);

    const auto folder = test_support::freshTemporaryFolder ("render-input-nan");
    auto signal = burstsWithBleed (2, (int) (0.5 * rate));
    const auto good = folder.getChildFile ("good.wav");
    const auto bad = folder.getChildFile ("bad.wav");
    // good is written before the bad sample is set, so only bad.wav holds it.
    writeAudio (good, signal);
    // One sample of channel 1 at 0.25 s is replaced, and the error must give its time to the
    // millisecond.
    signal.setSample (1, (int) (0.25 * rate), value);
    writeAudio (bad, signal);

    // The reason must name the kind of value and its time, 0.250 s, which matches the sample index
    // 0.25 * rate.
    requireRefused (good, bad, asSidechain, "not a number (NaN or infinite) at 0.250 s");
}
