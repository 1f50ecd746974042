#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ombrel::render
{
/**
    A regular file opened for reading, as a JUCE stream for the audio readers.

    Only regular files are opened, without ever blocking: a pipe or a device could wait for a
    writer for ever or feed endless data. The stream shows the file as it was when opened, and
    notes a read that comes up short before that size: the file was cut or could not be read,
    so whatever a reader made of it is not the file's audio.
*/
class AudioFileInput : public juce::InputStream
{
public:
    /** The stream, or nullptr with the reason in `error` (no file name in it). */
    static std::unique_ptr<AudioFileInput> open (const juce::File& file, juce::String& error);

    ~AudioFileInput() override;

    juce::int64 getTotalLength() override { return size; }
    /** At the end, or past a read that failed: a decoder that kept asking would wait for ever. */
    bool isExhausted() override { return failed || position >= size; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    /** True once a read came up short before the size the file had when it was opened. */
    bool readFailed() const noexcept { return failed; }

private:
    AudioFileInput (int descriptor, juce::int64 sizeAtOpen) : fd (descriptor), size (sizeAtOpen) {}

    int fd;
    juce::int64 size, position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (AudioFileInput)
};
} // namespace ombrel::render
