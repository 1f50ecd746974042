#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ombrel::render
{
/**
    One file the renderer writes: into a temporary file beside its target, put in place by a
    rename only when every byte is written and on disk. Every write, the flush and the close are
    checked, so a full disk fails the render instead of leaving a truncated file behind. An
    output that is never committed leaves no trace: its temporary file goes with it, and the
    target is untouched.

    An existing target is replaced only when it is a regular file the user may write; the new
    file keeps its permissions. The temporary name is short and hidden, whatever the target's.
*/
class OutputFile
{
public:
    /** Checks the target and creates the temporary file. Errors name no file; callers prefix it. */
    static juce::Result create (const juce::File& target, std::unique_ptr<OutputFile>& created);

    ~OutputFile();

    /** A stream into the temporary file, for one writer at a time; it may be handed over to (and
        deleted by) a writer. Whatever fails in it is remembered here. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Brings the file to disk and closes it; fails when anything written to it failed. */
    juce::Result finish();

    /** Renames the finished file over its target. */
    juce::Result commit();

    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    /** The first failure so far, empty when none. */
    const juce::String& getError() const noexcept { return error; }

private:
    class Stream;

    OutputFile (const juce::File& target, const juce::File& temporary, int descriptor);
    void fail (const juce::String& what);

    juce::File target, temporary;
    int fd;
    juce::String error;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
} // namespace ombrel::render
