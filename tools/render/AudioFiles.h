#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ombrel::render
{
class AudioFileInput;
struct PcmLayout;

/** The audio formats the renderer reads and writes: WAV, AIFF, FLAC and Ogg Vorbis. */
class AudioFiles
{
public:
    AudioFiles();

    /** Sample rates outside this range are refused: no recording has them, and the processor's
        buffers grow with the rate. */
    static constexpr double minimumSampleRate = 8000.0, maximumSampleRate = 768000.0;

    /** Opens a regular file for reading, by its content. The error says why not: missing, a
        folder or another kind of file, unreadable, not a format we read, damaged, or no audio in
        it. Error texts do not name the file; callers prefix it.

        No metadata is parsed. The length is checked against the file: a header that promises
        more audio than the file holds makes it damaged, and once opened, a read fails when the
        file turns out shorter than it was (cut while it is read) instead of giving silence. */
    juce::Result open (const juce::File& file, std::unique_ptr<juce::AudioFormatReader>& reader);

    /** The format and sample encoding of a render's output. */
    struct OutputFormat
    {
        juce::AudioFormat* format = nullptr;
        int bitDepth = 0;
        int qualityIndex = 0;
    };

    /** Chooses the output format: `formatName` if given ("wav" ...), else the output file's
        extension if it names a format, else the input's format. When `nameMustAgree` (a name
        the user typed), an extension must name a format we write and agree with `formatName`.
        The bit depth is `bitDepth` if given (an error when the format cannot write it), else the
        input's, or the nearest the format writes when it cannot. */
    juce::Result chooseOutputFormat (const juce::AudioFormatReader& input,
                                     const juce::File& output,
                                     const juce::String& formatName,
                                     int bitDepth,
                                     bool nameMustAgree,
                                     OutputFormat& chosen);

    /** The format registered under a short name ("wav", "aiff", "flac", "ogg"), or nullptr. */
    juce::AudioFormat* formatNamed (const juce::String& shortName);

    /** The format whose extensions include the file's, or nullptr. */
    juce::AudioFormat* formatForExtension (const juce::File& file);

    /** A one-word description for summaries: "WAV 24-bit", "WAV 32-bit float", "Ogg Vorbis". */
    static juce::String describe (const juce::AudioFormat& format, int bitDepth);
    static juce::String describe (const juce::AudioFormatReader& reader);

    juce::AudioFormatManager& getManager() noexcept { return manager; }

private:
    juce::Result openByContent (std::unique_ptr<AudioFileInput> stream, std::unique_ptr<juce::AudioFormatReader>& opened);
    static juce::Result openPcm (std::unique_ptr<AudioFileInput> stream, juce::Result (*readLayout) (juce::InputStream&, PcmLayout&),
                                 std::unique_ptr<juce::AudioFormatReader>& opened);
    template <typename Predicate>
    juce::AudioFormat* findFormat (Predicate&& matches);

    juce::AudioFormatManager manager;
};

/** True when both name the same file: the same path, or, when both exist, the same file through
    links. A check that the input is never written to. */
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace ombrel::render
