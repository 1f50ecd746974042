/*
 * Counts heap allocations and frees separately for each thread by replacing the global allocation
 * functions: the C++ operators in sanitizer builds, the C allocator otherwise. AllocationCounter
 * reports the change in those per-thread counts since it was constructed. The file also runs a
 * function on a thread with a chosen stack size and waits for it, and prepares an empty temporary
 * folder.
 */
#include "support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <new>

namespace
{
// Per thread, so that work on other threads (timers, hosts) does not disturb a measurement.
thread_local std::size_t gAllocations = 0;
thread_local std::size_t gFrees = 0;
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers own malloc; count at the C++ allocation functions instead.
void* operator new (std::size_t size)
{
    ++gAllocations;
    // Asking for at least one byte keeps a zero-size new from returning null and throwing.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Array and nothrow forms forward here or repeat the increment, so each call counts once.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++gAllocations;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void operator delete (void* p) noexcept
{
    // Freeing null is not counted, so frees count only real blocks.
    if (p != nullptr)
        ++gFrees;
    std::free (p);
}

void operator delete[] (void* p) noexcept { operator delete (p); }
// Sized deletes forward to the plain one, so each release counts exactly once.
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }
#else
// Interposing the C allocator counts every heap allocation of the process, including those of
// operator new and of JUCE's own buffers, which allocate with malloc.
extern "C"
{
    // Forwarding to glibc's internal entry points avoids recursing into these replacements.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        ++gAllocations;
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        ++gAllocations;
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // A realloc counts one allocation and no free, whether it moves, grows or shrinks the
        // block.
        ++gAllocations;
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        if (p != nullptr)
            ++gFrees;
        __libc_free (p);
    }
}
#endif

namespace test_support
{
// Captures the constructing thread's totals; calls on another thread compare that thread's counts
// against them.
AllocationCounter::AllocationCounter()
    : startAllocations (gAllocations), startFrees (gFrees)
{
}

AllocationCounter::~AllocationCounter() = default;

std::size_t AllocationCounter::allocations() const { return gAllocations - startAllocations; }
std::size_t AllocationCounter::frees() const { return gFrees - startFrees; }

bool runOnThreadWithStack (std::size_t stackBytes, std::function<void()> function)
{
    struct Worker : juce::Thread
    {
        Worker (std::size_t bytes, std::function<void()> f) : juce::Thread ("sized stack", bytes), work (std::move (f)) {}
        void run() override { work(); }
        std::function<void()> work;
    };

    Worker worker (stackBytes, std::move (function));
    // If startThread fails, the short-circuit returns false without waiting.
    return worker.startThread() && worker.waitForThreadToExit (60000);
}

juce::File freshTemporaryFolder (const juce::String& name)
{
    auto root = juce::SystemStats::getEnvironmentVariable ("SORVANTA_TEST_TMP", {});
    auto base = root.isNotEmpty() ? juce::File (root) : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sorvanta-tests");
    auto folder = base.getChildFile (name);
    // Deleting first leaves the folder empty even when an earlier run left files in it.
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}
} // namespace test_support
