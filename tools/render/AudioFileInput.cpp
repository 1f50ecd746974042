/*
 * Reads an audio file through a POSIX descriptor that each object owns and closes on destruction.
 * open accepts only a regular file and records its size at that moment. read copies bytes with
 * pread from a tracked position, capped at that size, and setPosition only moves the position. A
 * short read sets failed, which then stays set.
 */
#include "render/AudioFileInput.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrel::render
{
std::unique_ptr<AudioFileInput> AudioFileInput::open (const juce::File& file, juce::String& error)
{
    // Non-blocking, so that a pipe without a writer cannot stop the open; dropped once the file
    // is known to be regular.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno == ENOENT ? juce::String ("no such file") : "cannot be opened for reading (" + juce::String (std::strerror (errno)) + ")";
        return nullptr;
    }

    struct stat status {};
    // The check uses fstat on the open descriptor, so it examines the same file that was opened.
    const auto described = ::fstat (fd, &status) == 0;

    if (! described || ! S_ISREG (status.st_mode))
    {
        error = ! described                 ? "cannot be opened for reading (" + juce::String (std::strerror (errno)) + ")"
                : S_ISDIR (status.st_mode) ? juce::String ("is a folder, not an audio file")
                                           : juce::String ("is not a regular file (a pipe or a device); give an audio file");
        ::close (fd);
        return nullptr;
    }

    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<AudioFileInput> (new AudioFileInput (fd, status.st_size));
}

AudioFileInput::~AudioFileInput()
{
    ::close (fd);
}

int AudioFileInput::read (void* destBuffer, int maxBytesToRead)
{
    // Only what the file held when it was opened; a reader asking beyond that meets its end.
    const auto expected = static_cast<int> (juce::jlimit<juce::int64> (0, juce::jmax (0, maxBytesToRead), size - position));
    auto* destination = static_cast<char*> (destBuffer);
    int done = 0;

    while (done < expected)
    {
        // pread reads at an explicit offset and never uses the descriptor's own offset. An
        // interrupted call is retried, and an end of file or an error ends the loop.
        const auto got = ::pread (fd, destination + done, static_cast<size_t> (expected - done), position + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<int> (got);
    }

    failed = failed || done < expected;
    position += done;
    return done;
}

bool AudioFileInput::setPosition (juce::int64 newPosition)
{
    // A negative position becomes 0. A position past the end is accepted, and read then returns 0.
    position = juce::jmax<juce::int64> (0, newPosition);
    return true;
}
} // namespace ombrel::render
