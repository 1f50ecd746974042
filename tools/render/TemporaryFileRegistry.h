#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <climits>
#include <memory>

namespace ombrel::render
{
/**
    The temporary files of the renders running now, kept where a signal handler can delete
    them: fixed buffers of lock-free atomics, no allocation and no lock once reserved. Each
    owner (a worker thread) replaces only its own entries; the handler reads every entry and
    skips one that is being rewritten at that moment.
*/
class TemporaryFileRegistry
{
public:
    static constexpr int filesPerOwner = 2;   // a render's audio and its plot

    /** Makes room for the owners' files. Called once, before any owner registers. */
    void reserve (int owners);

    /** Replaces one owner's files (an empty list when they are gone or renamed). Paths too long
        to keep are left out. */
    void set (int owner, const juce::Array<juce::File>& files);

    /** Deletes every file registered now. Async-signal-safe: atomics and unlink only. */
    void removeAll() const noexcept;

private:
    struct Entry
    {
        std::atomic<unsigned> version { 0 };   ///< odd while the path is rewritten
        std::array<std::atomic<char>, PATH_MAX> path {};
    };

    void write (Entry& entry, const char* path);
    static bool read (const Entry& entry, char (&path)[PATH_MAX]) noexcept;

    std::unique_ptr<Entry[]> entries;
    std::atomic<int> size { 0 };

    static_assert (std::atomic<char>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free);
};
} // namespace ombrel::render
