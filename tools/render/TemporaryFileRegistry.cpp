/*
 * Keeps each owner's temporary file paths in fixed atomic slots, so a signal handler can unlink
 * them without allocating or locking. reserve sizes the array once, at owners times filesPerOwner
 * slots, and publishes the count. set writes an owner's slots through write's sequence lock.
 * removeAll reads every slot with read and unlinks only the paths it copied without a write
 * overlapping. reserve has to come before any set; until then removeAll sees a size of zero and
 * does nothing.
 */
#include "render/TemporaryFileRegistry.h"

#include <unistd.h>

namespace ombrel::render
{
void TemporaryFileRegistry::reserve (int owners)
{
    // Called once: the assertion checks that no slots have been published yet.
    jassert (size.load() == 0);
    // Negative owners give zero slots; 3 owners give 6 slots, owner 1 using indices 2 and 3.
    const auto count = juce::jmax (0, owners) * filesPerOwner;
    entries = std::make_unique<Entry[]> (static_cast<size_t> (count));
    // The release store pairs with the acquire loads in set and removeAll, so a reader that sees
    // the count also sees the constructed entries.
    size.store (count, std::memory_order_release);
}

void TemporaryFileRegistry::set (int owner, const juce::Array<juce::File>& files)
{
    for (int slot = 0; slot < filesPerOwner; ++slot)
    {
        const auto index = owner * filesPerOwner + slot;
        // An owner outside the reserved range changes nothing.
        if (index < 0 || index >= size.load (std::memory_order_acquire))
            return;

        // Slots past the list's end get an empty path, which clears what the owner registered
        // there before; with one file given, slot 1 is cleared.
        const auto path = slot < files.size() ? files.getReference (slot).getFullPathName() : juce::String();
        // A path of PATH_MAX bytes or more is stored as empty, so write's text and its terminator
        // always fit the buffer.
        const auto fits = (size_t) path.getNumBytesAsUTF8() < (size_t) PATH_MAX;
        write (entries[(size_t) index], fits ? path.toRawUTF8() : "");
    }
}

void TemporaryFileRegistry::write (Entry& entry, const char* path)
{
    // A sequence lock: the version is odd while the text changes, so a reader sees either the
    // old path, the new one, or knows it saw neither.
    const auto version = entry.version.load (std::memory_order_relaxed);
    entry.version.store (version + 1, std::memory_order_relaxed);
    // The fence keeps the character stores below from becoming visible before the odd version.
    std::atomic_thread_fence (std::memory_order_release);

    size_t i = 0;
    for (; path[i] != 0; ++i)
        entry.path[i].store (path[i], std::memory_order_relaxed);
    entry.path[i].store (0, std::memory_order_relaxed);

    // Even again, with release, so a reader that sees version + 2 also sees the whole new text.
    entry.version.store (version + 2, std::memory_order_release);
}

bool TemporaryFileRegistry::read (const Entry& entry, char (&path)[PATH_MAX]) noexcept
{
    // Bounded: the handler may interrupt a thread that is rewriting this very entry.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const auto before = entry.version.load (std::memory_order_acquire);
        // Odd means a write is in progress; try again without copying.
        if ((before & 1u) != 0)
            continue;

        for (size_t i = 0; i < (size_t) PATH_MAX; ++i)
            if ((path[i] = entry.path[i].load (std::memory_order_relaxed)) == 0)
                break;
        // Terminates the copy even when it filled the buffer without meeting a zero.
        path[PATH_MAX - 1] = 0;

        std::atomic_thread_fence (std::memory_order_acquire);
        // An unchanged even version means no write overlapped the copy; an empty path counts as
        // nothing registered.
        if (entry.version.load (std::memory_order_relaxed) == before)
            return path[0] != 0;
    }
    // After 1000 tries the entry is skipped rather than waiting on a thread the signal
    // interrupted.
    return false;
}

void TemporaryFileRegistry::removeAll() const noexcept
{
    const auto count = size.load (std::memory_order_acquire);
    for (int index = 0; index < count; ++index)
    {
        // A stack buffer, so the handler allocates nothing.
        char path[PATH_MAX];
        if (read (entries[(size_t) index], path))
            ::unlink (path);
    }
}
} // namespace ombrel::render
