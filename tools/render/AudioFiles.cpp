/*
 * Opens audio files by their leading bytes, not their extension. WAV and AIFF go through a header
 * layout check into PcmFileReader. FLAC and Ogg Vorbis go to JUCE's readers after a frame count or
 * an ending check. open then refuses out-of-range rates, channel counts and lengths, and wraps the
 * reader in CheckedReader so that later reads fail once the AudioFileInput reports a short read.
 * chooseOutputFormat picks the written format and depth from an explicit name, then the output
 * extension, then the input's format. The describe helpers and isSameFile serve summaries and the
 * comparison of output and input paths.
 */
#include "render/AudioFiles.h"

#include "render/AudioFileInput.h"
#include "render/CompressedFileChecks.h"
#include "render/NumberText.h"
#include "render/PcmFileReader.h"

#include <cstring>

#include <sys/stat.h>

namespace ombrel::render
{
namespace
{
    // These checks test the concrete JUCE class with dynamic_cast, so they do not rely on the name
    // text a format reports.
    bool isWav (const juce::AudioFormat& f) { return dynamic_cast<const juce::WavAudioFormat*> (&f) != nullptr; }
    bool isAiff (const juce::AudioFormat& f) { return dynamic_cast<const juce::AiffAudioFormat*> (&f) != nullptr; }
    bool isFlac (const juce::AudioFormat& f) { return dynamic_cast<const juce::FlacAudioFormat*> (&f) != nullptr; }
    bool isOgg (const juce::AudioFormat& f) { return dynamic_cast<const juce::OggVorbisAudioFormat*> (&f) != nullptr; }

    // Any registered format other than the four keeps the name it reports itself.
    juce::String shortNameOf (const juce::AudioFormat& f)
    {
        return isWav (f) ? "WAV" : isAiff (f) ? "AIFF" : isFlac (f) ? "FLAC" : isOgg (f) ? "Ogg Vorbis" : f.getFormatName();
    }

    /** The quality setting used for a format: FLAC's default compression, Ogg at 192 kbps. */
    int qualityIndexFor (juce::AudioFormat& f)
    {
        // indexOf gives -1 when the option text is not among the format's options; jmax then falls
        // back to index 0, the first option. Every format other than Ogg and FLAC gets 0.
        const auto options = f.getQualityOptions();
        if (isOgg (f))
            return juce::jmax (0, options.indexOf ("192 kbps"));
        if (isFlac (f))
            return juce::jmax (0, options.indexOf ("5 (Default)"));
        return 0;
    }

    /** Hands on a reader's samples, and fails every read once the file fell short of the size it
        had when opened: the reader filled the gap with silence. */
    class CheckedReader : public juce::AudioFormatReader
    {
    public:
        // The base class gets nullptr as its stream because every read is forwarded to the wrapped
        // reader; the stream reference is only asked whether a short read happened.
        CheckedReader (std::unique_ptr<juce::AudioFormatReader> wrapped, const AudioFileInput& stream)
            : juce::AudioFormatReader (nullptr, wrapped->getFormatName()), reader (std::move (wrapped)), file (stream)
        {
            // The wrapped reader's properties are copied so callers see the same rate, depth,
            // length and channels through the wrapper.
            sampleRate = reader->sampleRate;
            bitsPerSample = reader->bitsPerSample;
            lengthInSamples = reader->lengthInSamples;
            numChannels = reader->numChannels;
            usesFloatingPointData = reader->usesFloatingPointData;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // The flag is tested after the read, since a short read during this very call is what
            // sets it; false then means the samples just written are not the file's audio.
            return reader->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples)
                   && ! file.readFailed();
        }

    private:
        std::unique_ptr<juce::AudioFormatReader> reader;
        // Refers to the stream the wrapped reader reads from; it is not owned here.
        const AudioFileInput& file;
    };

    /** The depth closest to the wanted one, the deeper one on a tie, so nothing gets coarser than needed. */
    int nearestDepth (const juce::Array<int>& possible, int wanted)
    {
        // Example: with {16, 24, 32} and wanted 20, both 16 and 24 are 4 away and the tie picks
        // 24; with {16, 24} and wanted 8, 16 wins.
        auto best = possible.getFirst();
        for (auto depth : possible)
            if (std::abs (depth - wanted) < std::abs (best - wanted) || (std::abs (depth - wanted) == std::abs (best - wanted) && depth > best))
                best = depth;
        return best;
    }
} // namespace

AudioFiles::AudioFiles()
{
    // Only formats registered here are found by findFormat, formatNamed, formatForExtension and
    // the output chooser.
    manager.registerBasicFormats();
}

juce::Result AudioFiles::open (const juce::File& file, std::unique_ptr<juce::AudioFormatReader>& reader)
{
    // Reset first, so every failure path leaves the caller with nullptr rather than a reader from
    // an earlier call.
    reader.reset();

    juce::String error;
    auto stream = AudioFileInput::open (file, error);
    if (stream == nullptr)
        return juce::Result::fail (error);

    // The reference is taken before the stream is moved on, because a reader takes ownership of it
    // while CheckedReader still has to query it.
    auto& input = *stream;
    std::unique_ptr<juce::AudioFormatReader> opened;
    if (const auto read = openByContent (std::move (stream), opened); read.failed())
        return read;

    // The test is negated so that a NaN rate, which fails both comparisons, is refused as well.
    if (! (opened->sampleRate >= minimumSampleRate && opened->sampleRate <= maximumSampleRate))
        return juce::Result::fail ("has a sample rate of " + juce::String (opened->sampleRate) + " Hz; sorvanta-render renders "
                                   + juce::String (minimumSampleRate) + " Hz to " + juce::String (maximumSampleRate) + " Hz");
    if (opened->numChannels == 0)
        return juce::Result::fail ("damaged: its header gives no channels");
    if (opened->lengthInSamples <= 0)
        return juce::Result::fail ("contains no audio");

    // The wrapper is added only after every check, so the caller gets either nullptr with an error
    // or a checked reader.
    reader = std::make_unique<CheckedReader> (std::move (opened), input);
    return juce::Result::ok();
}

juce::Result AudioFiles::openByContent (std::unique_ptr<AudioFileInput> stream, std::unique_ptr<juce::AudioFormatReader>& opened)
{
    // Twelve bytes cover a four-byte tag at offset 0 and a form type at offset 8. The stream is
    // rewound before any reader sees it.
    char magic[12] {};
    const auto magicBytes = stream->read (magic, sizeof (magic));
    stream->setPosition (0);
    // magicBytes counts the bytes that arrived, so a short file matches only what it holds: "WAVE"
    // at 8 needs all 12, and a 10-byte file never matches it.
    const auto startsWith = [&] (const char* text, int at = 0) {
        const auto length = (int) std::strlen (text);
        return magicBytes >= at + length && std::memcmp (magic + at, text, (size_t) length) == 0;
    };

    // WAV and AIFF are read here: their headers are checked against the file, and no metadata
    // chunk is ever parsed (JUCE's readers parse XML chunks recursively, which a deep one turns
    // into a stack overflow).
    if ((startsWith ("RIFF") || startsWith ("RF64") || startsWith ("BW64")) && startsWith ("WAVE", 8))
        return openPcm (std::move (stream), &readWavLayout, opened);
    // AIFF and AIFC files both begin with the same FORM tag and differ at offset 8.
    if (startsWith ("FORM") && (startsWith ("AIFF", 8) || startsWith ("AIFC", 8)))
        return openPcm (std::move (stream), &readAiffLayout, opened);

    // A file that begins with an ID3 tag is also tried as FLAC.
    if (startsWith ("fLaC") || startsWith ("ID3"))
    {
        // JUCE's reader trusts the length in the header and fills the rest with silence.
        const auto frames = countFlacFrames (*stream);
        // Frames are counted before release hands the stream to the reader. Because the flag
        // passed is true, a failed createReaderFor deletes the stream and opened stays null.
        opened.reset (findFormat ([] (auto& f) { return isFlac (f); })->createReaderFor (stream.release(), true));

        // frames is empty when nothing decodes, and empty compares unequal to any length, so such
        // a file is refused too. A header of 441000 samples against 220500 counted reports both
        // durations.
        if (opened != nullptr && frames != opened->lengthInSamples)
            return juce::Result::fail ("damaged: its header promises " + secondsText (opened->lengthInSamples, opened->sampleRate)
                                       + " of audio, the file holds " + (frames ? secondsText (*frames, opened->sampleRate) : juce::String ("none that decodes")));
    }
    else if (startsWith ("OggS"))
    {
        if (const auto ending = checkOggEnding (*stream); ending.failed())
            return ending;
        // The ending is checked before the reader takes the stream; a failed reader deletes it, as
        // with FLAC.
        opened.reset (findFormat ([] (auto& f) { return isOgg (f); })->createReaderFor (stream.release(), true));
    }

    // Reached by leading bytes that match no tag, and by a FLAC or Ogg reader JUCE could not
    // create.
    if (opened == nullptr)
        return juce::Result::fail ("not a WAV, AIFF, FLAC or Ogg Vorbis file, or damaged");
    return juce::Result::ok();
}

juce::Result AudioFiles::openPcm (std::unique_ptr<AudioFileInput> stream, juce::Result (*readLayout) (juce::InputStream&, PcmLayout&),
                                  std::unique_ptr<juce::AudioFormatReader>& opened)
{
    // Only a layout that passed the header check builds PcmFileReader; on failure the stream is
    // destroyed here as the unique_ptr leaves scope.
    PcmLayout layout;
    if (const auto read = readLayout (*stream, layout); read.failed())
        return read;

    opened = std::make_unique<PcmFileReader> (stream.release(), layout);
    return juce::Result::ok();
}

template <typename Predicate>
juce::AudioFormat* AudioFiles::findFormat (Predicate&& matches)
{
    // The first match in registration order is returned.
    for (auto* f : manager)
        if (matches (*f))
            return f;
    return nullptr;
}

juce::AudioFormat* AudioFiles::formatNamed (const juce::String& shortName)
{
    // Lower-cased so "WAV" and "Wav" match; any other name gives nullptr.
    const auto name = shortName.toLowerCase();
    for (auto* f : manager)
        if ((name == "wav" && isWav (*f)) || (name == "aiff" && isAiff (*f)) || (name == "flac" && isFlac (*f)) || (name == "ogg" && isOgg (*f)))
            return f;
    return nullptr;
}

juce::AudioFormat* AudioFiles::formatForExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    // With no extension, nullptr is returned without asking the manager.
    return extension.isEmpty() ? nullptr : manager.findFormatForFileExtension (extension);
}

juce::Result AudioFiles::chooseOutputFormat (const juce::AudioFormatReader& input,
                                             const juce::File& output,
                                             const juce::String& formatName,
                                             int bitDepth,
                                             bool nameMustAgree,
                                             OutputFormat& chosen)
{
    auto* byName = formatNamed (formatName);
    auto* byExtension = formatForExtension (output);
    const auto extension = output.getFileExtension();

    // A name the user typed says what the file is: x.mp3 must not hold WAV data, y.wav no FLAC.
    if (nameMustAgree && extension.isNotEmpty() && byExtension == nullptr)
        return juce::Result::fail (extension + " names no format sorvanta-render writes (.wav, .aiff, .aif, .flac, .ogg)");
    // Both formats must be known to disagree; when only one is known, that one decides.
    if (nameMustAgree && byName != nullptr && byExtension != nullptr && byName != byExtension)
        return juce::Result::fail ("--format " + formatName + " does not agree with the name's " + extension + "; name it "
                                   + byName->getFileExtensions()[0] + " or leave out --format");

    // The order is name, then extension, then the input's format. The fallback compares name texts
    // and keeps the last match, so it finds nothing when the reader's name matches no registered
    // format.
    juce::AudioFormat* format = byName != nullptr ? byName : byExtension;
    if (format == nullptr)
        for (auto* f : manager)
            if (f->getFormatName() == input.getFormatName())
                format = f;

    if (format == nullptr)
        return juce::Result::fail ("no output format for \"" + output.getFileName() + "\"");

    const auto possible = format->getPossibleBitDepths();

    if (isOgg (*format))
    {
        // Vorbis has no sample depth; the quality setting decides.
        if (bitDepth != 0)
            return juce::Result::fail ("Ogg Vorbis has no bit depth; leave out --bits");
        // For Ogg the depth field holds the format's first listed depth; the quality index is what
        // takes effect.
        chosen = { format, possible.getFirst(), qualityIndexFor (*format) };
        return juce::Result::ok();
    }

    // A depth the user gives must be one the format writes exactly; only a depth taken from the
    // input is rounded.
    if (bitDepth != 0 && ! possible.contains (bitDepth))
    {
        juce::StringArray depths;
        for (auto d : possible)
            depths.add (juce::String (d));
        return juce::Result::fail (shortNameOf (*format) + " cannot write " + juce::String (bitDepth) + "-bit samples (only "
                                   + depths.joinIntoString (", ") + ")");
    }

    // A lossy input reads as 16-bit, which is a fair depth to keep it at.
    const auto wanted = bitDepth != 0 ? bitDepth : static_cast<int> (input.bitsPerSample);
    // Example: a 20-bit input with possible {16, 24} gets 24; with {8, 16} it gets 16.
    chosen = { format, nearestDepth (possible, wanted), qualityIndexFor (*format) };
    return juce::Result::ok();
}

juce::String AudioFiles::describe (const juce::AudioFormat& format, int bitDepth)
{
    if (isOgg (format))
        return shortNameOf (format);

    // JUCE writes 32-bit WAV as floating point.
    return shortNameOf (format) + " " + juce::String (bitDepth) + "-bit" + (isWav (format) && bitDepth == 32 ? " float" : "");
}

juce::String AudioFiles::describe (const juce::AudioFormatReader& reader)
{
    // A name ending in " file" loses that suffix, and JUCE's hyphenated Ogg name is shown without
    // a depth, as in the format overload.
    auto name = reader.getFormatName();
    name = name.endsWith (" file") ? name.dropLastCharacters (5) : name;
    if (name == "Ogg-Vorbis")
        return "Ogg Vorbis";
    return name + " " + juce::String (reader.bitsPerSample) + "-bit" + (reader.usesFloatingPointData ? " float" : "");
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Equal paths settle it at once. Otherwise both must stat, and a missing file gives false.
    // Matching device and inode numbers catch a hard link, or a symbolic link, which stat follows.
    if (a == b)
        return true;

    struct stat sa {}, sb {};
    if (::stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || ::stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
        return false;

    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
} // namespace ombrel::render
