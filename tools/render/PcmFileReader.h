#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace ombrel::render
{
/** Where and how a WAV or AIFF file stores its samples, as its header says. */
struct PcmLayout
{
    juce::String formatName;       ///< "WAV file" or "AIFF file", as JUCE's formats call themselves
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;         ///< as stated: 12 for 12-bit samples in 16-bit words
    int bytesPerSample = 0;        ///< the word each sample is stored in: 1 to 4, or 8 for 64-bit floats
    bool floatingPoint = false;
    bool bigEndian = false;
    bool unsignedBytes = false;    ///< WAV's 8-bit samples count up from 0 instead of around it
    juce::int64 dataStart = 0;
    juce::int64 numFrames = 0;
};

/** Reads the header of a WAV (RIFF, RF64 or BW64) or of an AIFF or AIFC file: only the chunks that
    describe and locate the samples, so no metadata is ever parsed. Fails with the reason (no file
    name in it) when the header is damaged, when the samples are neither integer PCM nor floating
    point, or when the header promises more audio than the file holds. */
juce::Result readWavLayout (juce::InputStream& stream, PcmLayout& layout);
juce::Result readAiffLayout (juce::InputStream& stream, PcmLayout& layout);

/** Reads the samples a layout describes, any word size and byte order, as JUCE's readers deliver
    them. A read that comes up short fails instead of giving silence. */
class PcmFileReader : public juce::AudioFormatReader
{
public:
    /** Takes ownership of the stream. */
    PcmFileReader (juce::InputStream* stream, const PcmLayout& layout);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    PcmLayout layout;
    int frameBytes;
    int framesPerRead;
    std::vector<unsigned char> bytes;
};
} // namespace ombrel::render
