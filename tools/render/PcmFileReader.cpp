/*
 * Parses just enough of a WAV (RIFF, RF64, BW64) or AIFF/AIFC header to fill a PcmLayout, then
 * reads the raw samples that layout locates. Each header reader checks the 12-byte container
 * header and walks the chunks with walkChunks until both the format chunk and the sample chunk are
 * seen. It then validates the encoding and checks that the declared frame count fits inside the
 * file. PcmFileReader takes a finished layout and reads up to 64 KiB of interleaved frames at a
 * time. It turns every sample into the 32-bit word JUCE's AudioFormatReader expects: a
 * left-justified integer, or float bits.
 */
#include "render/PcmFileReader.h"

#include "render/NumberText.h"

#include <cmath>
#include <cstring>

namespace ombrel::render
{
namespace
{
    // A real file has a handful of chunks before its audio; walking millions of empty ones
    // would cost minutes.
    constexpr int maximumChunks = 4096;

    /** Bytes read from a position of the stream; false when the file ends first. */
    bool readAt (juce::InputStream& stream, juce::int64 position, void* destination, int numBytes)
    {
        // Seek and read are checked together, so both a position past the end and a short read
        // give false.
        return stream.setPosition (position) && stream.read (destination, numBytes) == numBytes;
    }

    // Assembles up to 8 bytes into an integer. Example: bytes 0x12 0x34 give 0x1234 when
    // big-endian and 0x3412 when little-endian.
    std::uint64_t unsignedValue (const unsigned char* bytes, int numBytes, bool bigEndian)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < numBytes; ++i)
            value = (value << 8) | bytes[bigEndian ? i : numBytes - 1 - i];
        return value;
    }

    bool sameId (const unsigned char* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

    enum class Walk
    {
        next,
        stop
    };

    /** Walks the chunks after a container's 12-byte header: `visit` gets each chunk's ID, its size
        (which it may change: RF64 keeps the real size of its data elsewhere) and where its body
        starts, and may set `result` and stop the walk. The walk also ends at the end of the
        file, at a chunk that would reach past it, or after too many chunks. */
    template <typename Visit>
    juce::Result walkChunks (juce::InputStream& stream, bool bigEndianSizes, Visit&& visit)
    {
        const auto fileSize = stream.getTotalLength();
        // Chunks begin after the 12-byte container header; each has an 8-byte header holding a
        // 4-byte ID and a 32-bit size.
        juce::int64 position = 12;

        // Needs a full 8-byte chunk header left in the file; trailing bytes shorter than that end
        // the walk quietly.
        for (int chunks = 0; chunks < maximumChunks && position + 8 <= fileSize; ++chunks)
        {
            unsigned char header[8];
            if (! readAt (stream, position, header, 8))
                break;

            // Sizes are 32-bit on disk but carried as 64-bit, so visit can substitute the RF64
            // size and the position arithmetic cannot overflow.
            juce::uint64 size = unsignedValue (header + 4, 4, bigEndianSizes);
            auto result = juce::Result::ok();
            if (visit (header, size, position + 8, result) == Walk::stop)
                return result;

            // Chunks are padded to an even size.
            const auto next = static_cast<juce::uint64> (position) + 8 + size + (size & 1);
            // Example: a chunk at 12 with size 5 gives next = 12 + 8 + 5 + 1 = 26. A chunk running
            // past the end stops the walk with ok, so the caller reports the chunk it never found.
            if (next > static_cast<juce::uint64> (fileSize))
                break;
            position = static_cast<juce::int64> (next);
        }

        return juce::Result::ok();
    }

    /** An 80-bit extended float, as AIFF stores its sample rate. */
    double extendedValue (const unsigned char* bytes)
    {
        // The top bit is the sign and is masked off. The 64-bit mantissa stores its integer bit
        // explicitly at bit 63.
        const auto exponent = static_cast<int> (unsignedValue (bytes, 2, true) & 0x7fff);
        const auto mantissa = unsignedValue (bytes + 2, 8, true);
        // Far outside any sample rate, and kept from overflowing.
        if (exponent < 16383 - 64 || exponent > 16383 + 64)
            return 0.0;
        // Example: 44100 is stored with exponent 16398 and mantissa 44100 shifted left by 48. The
        // shift is 16398 - 16383 - 63 = -48, which gives 44100 back.
        return std::ldexp (static_cast<double> (mantissa), exponent - 16383 - 63);
    }

    /** The samples must lie within the file; a header that promises more is damaged (a file cut
        short, or a length no writer gave it). */
    juce::Result checkFramesFit (const PcmLayout& layout, juce::int64 fileSize, juce::uint64 declaredFrames)
    {
        // Example: 16-bit stereo has 4-byte frames. A 1044-byte file with data starting at 44
        // holds 250 frames, so a header declaring 251 fails.
        const auto frameBytes = static_cast<juce::uint64> (layout.bytesPerSample) * static_cast<juce::uint64> (layout.numChannels);
        const auto available = fileSize > layout.dataStart ? static_cast<juce::uint64> (fileSize - layout.dataStart) / frameBytes : 0;

        // The declared count is clamped to 2^62 before the signed cast, so a huge header value
        // still prints as a duration.
        if (declaredFrames > available)
            return juce::Result::fail ("damaged: its header promises " + secondsText (static_cast<juce::int64> (juce::jmin<juce::uint64> (declaredFrames, (juce::uint64) 1 << 62)), layout.sampleRate)
                                       + " of audio, the file holds " + secondsText (static_cast<juce::int64> (available), layout.sampleRate));
        return juce::Result::ok();
    }

    /** The fields of a WAV format chunk that matter for reading samples. */
    struct WavFormat
    {
        int tag = 0, channels = 0, blockAlign = 0, bits = 0;
        double sampleRate = 0.0;
    };

    juce::Result readWavFormat (juce::InputStream& stream, juce::int64 body, juce::uint32 size, WavFormat& format)
    {
        // Zero-filled, so a 16-byte chunk leaves the extensible fields at zero.
        unsigned char bytes[40] {};
        // A plain format chunk has 16 bytes. 40 bytes also cover the extensible form's valid-bits
        // field and sub-format, so only those two sizes are read.
        if (size < 16 || ! readAt (stream, body, bytes, size >= 40 ? 40 : 16))
            return juce::Result::fail ("damaged: its format chunk is cut short");

        format.tag = static_cast<int> (unsignedValue (bytes, 2, false));
        format.channels = static_cast<int> (unsignedValue (bytes + 2, 2, false));
        format.sampleRate = static_cast<double> (unsignedValue (bytes + 4, 4, false));
        format.blockAlign = static_cast<int> (unsignedValue (bytes + 12, 2, false));
        format.bits = static_cast<int> (unsignedValue (bytes + 14, 2, false));

        if (format.tag == 0xfffe)
        {
            // The sub-format names the encoding by a GUID that starts with the plain format tag.
            static const unsigned char guidTail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            // The extensible form needs all 40 bytes, and its sub-format must end in the expected
            // tail after the tag; anything else is refused.
            if (size < 40 || std::memcmp (bytes + 26, guidTail, sizeof (guidTail)) != 0)
                return juce::Result::fail ("uses a WAV encoding sorvanta-render does not read (it reads integer PCM and floating point)");

            // The tag is replaced by the one inside the sub-format, so later checks see 1 or 3
            // just as for a plain chunk.
            format.tag = static_cast<int> (unsignedValue (bytes + 24, 2, false));
            const auto validBits = static_cast<int> (unsignedValue (bytes + 18, 2, false));
            // A valid-bits count narrower than the container wins: 20 valid bits in 24-bit words
            // report 20 bits.
            if (validBits > 0 && validBits < format.bits)
                format.bits = validBits;
        }

        return juce::Result::ok();
    }

    juce::Result describeWavSamples (const WavFormat& format, PcmLayout& layout)
    {
        // The channel test comes first because the next test divides by the channel count.
        if (format.channels == 0)
            return juce::Result::fail ("damaged: its header gives no channels");
        if (format.blockAlign == 0 || format.blockAlign % format.channels != 0)
            return juce::Result::fail ("damaged: its frame size does not fit its channel count");

        layout.formatName = "WAV file";
        layout.sampleRate = format.sampleRate;
        layout.numChannels = format.channels;
        // Example: 24-bit stereo has a block align of 6, so each sample sits in a 3-byte word.
        layout.bytesPerSample = format.blockAlign / format.channels;
        layout.bitsPerSample = format.bits;
        layout.floatingPoint = format.tag == 3;
        // Only 1-byte words are marked unsigned; wider integers are read as signed.
        layout.unsignedBytes = layout.bytesPerSample == 1;

        const auto words = layout.bytesPerSample;
        const auto fits = format.bits > 0 && format.bits <= words * 8;
        // Integer PCM is accepted when its bits fit its word and the word is at most 4 bytes.
        // Floats are accepted only as full 32- or 64-bit words. Any other tag, or a mismatch,
        // fails with a reason.
        if (format.tag == 1 && fits && words <= 4)
            return juce::Result::ok();
        if (format.tag == 3 && format.bits == words * 8 && (words == 4 || words == 8))
            return juce::Result::ok();
        if (format.tag == 1 || format.tag == 3)
            return juce::Result::fail ("damaged: " + juce::String (format.bits) + "-bit samples do not fit its " + juce::String (words) + "-byte words");

        return juce::Result::fail ("uses WAV encoding " + juce::String::toHexString (format.tag)
                                   + ", which sorvanta-render does not read (it reads integer PCM and floating point)");
    }
} // namespace

// Stops walking as soon as both fmt and data are seen, so chunks after them, such as metadata, are
// never read.
juce::Result readWavLayout (juce::InputStream& stream, PcmLayout& layout)
{
    const auto fileSize = stream.getTotalLength();
    unsigned char header[12] {};
    if (! readAt (stream, 0, header, 12) || ! sameId (header + 8, "WAVE"))
        return juce::Result::fail ("damaged: not a complete WAV header");

    // RF64 and BW64 keep the 64-bit sizes in a ds64 chunk and write 0xffffffff in the others.
    const auto sizesIn64Bits = sameId (header, "RF64") || sameId (header, "BW64");
    // Stays 0 unless a ds64 chunk comes before the data chunk, since the data case uses whatever
    // value has been read so far.
    juce::uint64 dataSize64 = 0;

    WavFormat format;
    bool haveFormat = false, haveData = false;
    juce::uint64 dataBytes = 0;

    const auto walked = walkChunks (stream, false, [&] (const unsigned char* id, juce::uint64& size, juce::int64 body, juce::Result& result)
    {
        // The 64-bit data size is read from the ds64 body after skipping its first 8 bytes.
        if (sameId (id, "ds64") && sizesIn64Bits)
        {
            unsigned char sizes[16];
            if (size < 16 || ! readAt (stream, body, sizes, 16))
            {
                result = juce::Result::fail ("damaged: its ds64 chunk is cut short");
                return Walk::stop;
            }
            dataSize64 = unsignedValue (sizes + 8, 8, false);
        }
        else if (sameId (id, "fmt "))
        {
            // A failed format read sets result, and the return below then stops the walk.
            result = readWavFormat (stream, body, static_cast<juce::uint32> (size), format);
            haveFormat = true;
        }
        else if (sameId (id, "data"))
        {
            haveData = true;
            layout.dataStart = body;
            // Writing size back makes walkChunks step over the data by its real 64-bit length when
            // fmt still lies beyond it.
            dataBytes = size = sizesIn64Bits && size == 0xffffffffu ? dataSize64 : size;
        }

        return result.failed() || (haveFormat && haveData) ? Walk::stop : Walk::next;
    });
    if (walked.failed())
        return walked;

    if (! haveFormat)
        return juce::Result::fail ("damaged: it has no format chunk");
    if (! haveData)
        return juce::Result::fail ("damaged: it has no audio data chunk");

    // Runs before the division by the block align below, because describeWavSamples is what
    // rejects a zero block align.
    if (const auto described = describeWavSamples (format, layout); described.failed())
        return described;

    const auto declaredFrames = dataBytes / static_cast<juce::uint64> (format.blockAlign);
    if (const auto fits = checkFramesFit (layout, fileSize, declaredFrames); fits.failed())
        return fits;

    layout.numFrames = static_cast<juce::int64> (declaredFrames);
    return juce::Result::ok();
}

juce::Result readAiffLayout (juce::InputStream& stream, PcmLayout& layout)
{
    const auto fileSize = stream.getTotalLength();
    unsigned char header[12] {};
    if (! readAt (stream, 0, header, 12) || ! sameId (header, "FORM") || ! (sameId (header + 8, "AIFF") || sameId (header + 8, "AIFC")))
        return juce::Result::fail ("damaged: not a complete AIFF header");

    const auto compressed = sameId (header + 8, "AIFC");
    unsigned char common[22] {};
    bool haveCommon = false, haveSound = false;
    juce::uint64 soundBytes = 0;

    // AIFF stores its chunk sizes big-endian, unlike the WAV walk above.
    const auto walked = walkChunks (stream, true, [&] (const unsigned char* id, juce::uint64& size, juce::int64 body, juce::Result& result)
    {
        if (sameId (id, "COMM"))
        {
            // COMM holds channels (2 bytes), frames (4), sample size (2) and the 10-byte extended
            // rate, 18 bytes in all; AIFC adds a 4-byte compression type.
            const auto needed = compressed ? 22 : 18;
            if (size < (juce::uint64) needed || ! readAt (stream, body, common, needed))
            {
                result = juce::Result::fail ("damaged: its COMM chunk is cut short");
                return Walk::stop;
            }
            haveCommon = true;
        }
        else if (sameId (id, "SSND"))
        {
            unsigned char offset[4];
            // SSND starts with a 4-byte offset and a 4-byte block size. The offset must fit in the
            // chunk after those 8 bytes, so the subtraction below cannot wrap.
            if (size < 8 || ! readAt (stream, body, offset, 4) || unsignedValue (offset, 4, true) > size - 8)
            {
                result = juce::Result::fail ("damaged: its SSND chunk is cut short");
                return Walk::stop;
            }
            // Samples start after those 8 bytes plus the offset; with offset 0 they start at body
            // + 8.
            layout.dataStart = body + 8 + static_cast<juce::int64> (unsignedValue (offset, 4, true));
            soundBytes = size - 8 - unsignedValue (offset, 4, true);
            haveSound = true;
        }

        return result.failed() || (haveCommon && haveSound) ? Walk::stop : Walk::next;
    });
    if (walked.failed())
        return walked;

    if (! haveCommon)
        return juce::Result::fail ("damaged: it has no COMM chunk");
    if (! haveSound)
        return juce::Result::fail ("damaged: it has no SSND chunk");

    layout.formatName = "AIFF file";
    layout.numChannels = static_cast<int> (unsignedValue (common, 2, true));
    layout.bitsPerSample = static_cast<int> (unsignedValue (common + 6, 2, true));
    layout.sampleRate = extendedValue (common + 8);
    // Rounds up to whole bytes: 12-bit samples take 2-byte words.
    layout.bytesPerSample = (layout.bitsPerSample + 7) / 8;
    // AIFF never sets unsignedBytes, so its 8-bit samples are read as signed.
    layout.bigEndian = true;

    if (compressed)
    {
        const std::string kind (reinterpret_cast<const char*> (common + 18), 4);
        // Only the "sowt" kind makes samples little-endian.
        layout.bigEndian = kind != "sowt";
        layout.floatingPoint = kind == "fl32" || kind == "FL32" || kind == "fl64" || kind == "FL64";
        if (layout.floatingPoint)
        {
            // The kind's last character picks the word size: a kind ending in 2 takes 4 bytes, any
            // other float kind takes 8.
            layout.bytesPerSample = kind.back() == '2' ? 4 : 8;
            layout.bitsPerSample = layout.bytesPerSample * 8;   // whatever the sample size field says
        }
        else if (kind != "NONE" && kind != "twos" && kind != "sowt")
            return juce::Result::fail ("uses AIFC compression \"" + juce::String (kind) + "\", which sorvanta-render does not read");
    }

    // These two checks keep frameBytes above zero for the division below.
    if (layout.numChannels == 0)
        return juce::Result::fail ("damaged: its header gives no channels");
    // Floats skip the bit check, because their size came from the kind.
    if (! layout.floatingPoint && (layout.bitsPerSample < 1 || layout.bitsPerSample > 32))
        return juce::Result::fail ("damaged: " + juce::String (layout.bitsPerSample) + "-bit samples");

    // The frame count must fit both the sound chunk as declared and the file.
    const auto declaredFrames = unsignedValue (common + 2, 4, true);
    const auto frameBytes = static_cast<juce::uint64> (layout.bytesPerSample) * static_cast<juce::uint64> (layout.numChannels);
    // Example: 16-bit mono with 1000 sound bytes holds 500 frames, so a COMM declaring 600 fails
    // here even when the file is long enough.
    if (declaredFrames > soundBytes / frameBytes)
        return juce::Result::fail ("damaged: its header promises " + secondsText ((juce::int64) declaredFrames, layout.sampleRate) + " of audio, its sound chunk holds "
                                   + secondsText ((juce::int64) (soundBytes / frameBytes), layout.sampleRate));
    if (const auto fits = checkFramesFit (layout, fileSize, declaredFrames); fits.failed())
        return fits;

    layout.numFrames = static_cast<juce::int64> (declaredFrames);
    return juce::Result::ok();
}

//==============================================================================
PcmFileReader::PcmFileReader (juce::InputStream* stream, const PcmLayout& pcmLayout)
    : juce::AudioFormatReader (stream, pcmLayout.formatName),
      layout (pcmLayout),
      frameBytes (pcmLayout.bytesPerSample * pcmLayout.numChannels),
      framesPerRead (juce::jmax (1, 65536 / juce::jmax (1, frameBytes)))
{
    // The base reader's fields come from the layout. The read buffer holds framesPerRead whole
    // frames: for 24-bit stereo that is 10922 frames of 6 bytes, 65532 bytes.
    sampleRate = layout.sampleRate;
    bitsPerSample = static_cast<unsigned int> (layout.bitsPerSample);
    lengthInSamples = layout.numFrames;
    numChannels = static_cast<unsigned int> (layout.numChannels);
    usesFloatingPointData = layout.floatingPoint;
    bytes.resize (static_cast<size_t> (framesPerRead) * static_cast<size_t> (frameBytes));
}

// Seeks to the first requested frame, then reads whole frames in buffer-sized batches and spreads
// each channel's samples into its destination with a stride of one frame.
bool PcmFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    // This JUCE helper zeros the destination beyond the file's length and shrinks numSamples to
    // match, so a request past the end reads only the frames that exist.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    // Example: 16-bit stereo data at 44 and frame 100 seeks to byte 44 + 100 * 4 = 444.
    if (! input->setPosition (layout.dataStart + startSampleInFile * frameBytes))
        return false;

    const auto word = layout.bytesPerSample;
    // Destination channels beyond the file's are left untouched; file channels beyond the
    // destination's are read but skipped.
    const auto channels = juce::jmin (numDestChannels, layout.numChannels);

    while (numSamples > 0)
    {
        const auto frames = juce::jmin (numSamples, framesPerRead);
        // A short read fails the whole call instead of padding with silence.
        if (input->read (bytes.data(), frames * frameBytes) != frames * frameBytes)
            return false;

        for (int c = 0; c < channels; ++c)
        {
            auto* destination = destChannels[c];
            // A null channel is skipped, but its bytes were already read as part of each frame.
            if (destination == nullptr)
                continue;

            destination += startOffsetInDestBuffer;
            const auto* sample = bytes.data() + c * word;

            for (int i = 0; i < frames; ++i, sample += frameBytes)
            {
                const auto value = unsignedValue (sample, word, layout.bigEndian);

                if (layout.floatingPoint && word == 8)
                {
                    // JUCE's float path takes 32-bit floats in the int words.
                    double wide;
                    // The integer assembled in the file's byte order holds the double's bit
                    // pattern, and memcpy reinterprets it as a double.
                    std::memcpy (&wide, &value, 8);
                    const auto narrow = static_cast<float> (wide);
                    std::memcpy (destination + i, &narrow, 4);
                }
                else
                {
                    // Integers are left-justified in 32 bits; 32-bit floats keep their bits.
                    auto bits = static_cast<juce::uint32> (value << (32 - 8 * word));
                    // Example: a 3-byte word is shifted left by 8 into the top 24 bits. For WAV's
                    // unsigned bytes, flipping the top bit turns 0x80, the middle value, into 0,
                    // and 0x00 into the most negative value.
                    if (layout.unsignedBytes)
                        bits ^= 0x80000000u;
                    std::memcpy (destination + i, &bits, 4);
                }
            }
        }

        // Advancing the destination offset places each batch right after the previous one.
        startOffsetInDestBuffer += frames;
        numSamples -= frames;
    }

    return true;
}
} // namespace ombrel::render
