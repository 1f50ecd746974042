/*
 * Writes a render's output into a hidden temporary file, opened exclusively beside the target, and
 * renames it over the target once everything is on disk. Stream buffers up to 64 KiB and writes
 * through the OutputFile's descriptor. Every failure (in writing, seeking, syncing or closing)
 * goes to the OutputFile's single error, and only the first is kept. The expected order is create,
 * createStream, write, destroy the stream so its destructor flushes, then commit, which calls
 * finish. A stream flushed after finish finds the descriptor closed and records that as a failure.
 * Destroying an uncommitted OutputFile closes the descriptor and deletes the temporary file.
 */
#include "render/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrel::render
{
namespace
{
    juce::String systemError() { return std::strerror (errno); }
} // namespace

/** Buffered writes into the output's descriptor; the descriptor stays the output's. */
class OutputFile::Stream : public juce::OutputStream
{
public:
    explicit Stream (OutputFile& file) : output (file) { buffer.reserve (capacity); }
    // Flushing here pushes out the last buffered bytes when a writer deletes the stream, so the
    // deletion has to come before finish closes the descriptor.
    ~Stream() override { flush(); }

    void flush() override
    {
        writeOut (buffer.data(), buffer.size());
        buffer.clear();
    }

    // Buffered bytes are flushed first so they land at the old offset, not the new one.
    bool setPosition (juce::int64 newPosition) override
    {
        flush();
        if (::lseek (output.fd, newPosition, SEEK_SET) < 0)
        {
            output.fail ("cannot seek (" + systemError() + ")");
            return false;
        }
        position = newPosition;
        return true;
    }

    // Counts every byte handed to write, buffered or not, so it runs ahead of the descriptor's own
    // offset until a flush.
    juce::int64 getPosition() override { return position; }

    // Example: with 60 KiB buffered, 8 KiB more would pass the 64 KiB capacity, so the buffer is
    // flushed and the 8 KiB start a new one. A block of 64 KiB or more skips the buffer. Returns
    // false once any failure is recorded, even one from an earlier call.
    bool write (const void* data, size_t numBytes) override
    {
        if (buffer.size() + numBytes > capacity)
            flush();

        if (numBytes >= capacity)
            writeOut (static_cast<const char*> (data), numBytes);
        else
            buffer.insert (buffer.end(), static_cast<const char*> (data), static_cast<const char*> (data) + numBytes);

        position += static_cast<juce::int64> (numBytes);
        return output.error.isEmpty();
    }

private:
    // Loops because one write may take only part of the bytes. An interrupted call is retried, and
    // a call that writes nothing counts as a failure so the loop cannot spin. Once an error is
    // recorded, the remaining bytes are dropped.
    void writeOut (const char* data, size_t numBytes)
    {
        if (numBytes > 0 && output.fd < 0)
            output.fail ("written after the file was closed");

        while (numBytes > 0 && output.error.isEmpty())
        {
            const auto written = ::write (output.fd, data, numBytes);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                output.fail ("writing failed (" + (written < 0 ? systemError() : juce::String ("nothing written")) + ")");
                return;
            }
            data += written;
            numBytes -= static_cast<size_t> (written);
        }
    }

    static constexpr size_t capacity = 64 * 1024;
    OutputFile& output;
    std::vector<char> buffer;
    juce::int64 position = 0;
};

juce::Result OutputFile::create (const juce::File& target, std::unique_ptr<OutputFile>& created)
{
    // Cleared first, so a check that fails leaves the caller holding no object.
    created.reset();
    const auto folder = target.getParentDirectory();

    struct stat existing {};
    const auto exists = ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0;

    if (exists && S_ISDIR (existing.st_mode))
        return juce::Result::fail ("is a folder");
    if (exists && ! S_ISREG (existing.st_mode))
        return juce::Result::fail ("is not a regular file; not replacing it");
    // Without any write permission a file is protected on purpose, even from a user who could
    // override that; a rename would replace it all the same.
    if (exists && (::access (target.getFullPathName().toRawUTF8(), W_OK) != 0 || (existing.st_mode & 0222) == 0))
        return juce::Result::fail ("is write-protected; not replacing it");
    if (! folder.isDirectory())
        return juce::Result::fail ("folder " + folder.getFullPathName() + " does not exist");

    // Hidden, and short, so that a name near the file system's limit still has a temporary one.
    juce::Random random;   // seeded afresh; the system's shared one is not for several threads
    // O_EXCL refuses a name that is already taken, so an existing file is never opened. A clash
    // just draws a new random name, for at most 100 tries.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto temporary = folder.getChildFile (".sorvanta-" + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16) + ".part");
        const auto fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return juce::Result::fail ("cannot write into its folder (" + systemError() + ")");

        // The object owns the descriptor before fchmod runs, so if fchmod fails the destructor
        // still deletes the temporary file.
        created.reset (new OutputFile (target, temporary, fd));
        // The mask keeps the permission and special mode bits; without this the new file would get
        // 0666 reduced by the umask.
        if (exists && ::fchmod (fd, existing.st_mode & 07777) != 0)
            created->fail ("cannot give it the permissions of the file it replaces (" + systemError() + ")");
        return created->error.isEmpty() ? juce::Result::ok() : juce::Result::fail (created->error);
    }

    return juce::Result::fail ("cannot find a free temporary name in its folder");
}

OutputFile::OutputFile (const juce::File& targetFile, const juce::File& temporaryFile, int descriptor)
    : target (targetFile), temporary (temporaryFile), fd (descriptor)
{
}

OutputFile::~OutputFile()
{
    if (fd >= 0)
        ::close (fd);
    if (! committed)
        ::unlink (temporary.getFullPathName().toRawUTF8());
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream()
{
    return std::make_unique<Stream> (*this);
}

void OutputFile::fail (const juce::String& what)
{
    if (error.isEmpty())
        error = what;
}

// Skips fsync after an earlier failure but still closes. Setting fd to -1 makes a second call just
// report the stored error.
juce::Result OutputFile::finish()
{
    if (fd >= 0)
    {
        if (error.isEmpty() && ::fsync (fd) != 0)
            fail ("writing failed (" + systemError() + ")");
        if (::close (fd) != 0)
            fail ("writing failed (" + systemError() + ")");
        fd = -1;
    }

    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

juce::Result OutputFile::commit()
{
    if (const auto finished = finish(); finished.failed())
        return finished;

    // The temporary file sits in the target's folder, so the rename stays on one file system and
    // replaces the target in a single step.
    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("could not replace the file (" + systemError() + ")");

    // Keeps the destructor from unlinking the temporary path, which after the rename names
    // nothing. A failed rename leaves this false, so the temporary file is removed.
    committed = true;
    return juce::Result::ok();
}
} // namespace ombrel::render
