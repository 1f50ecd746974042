#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstddef>
#include <functional>

namespace test_support
{
/** Counts calls to the global allocation functions made on the calling thread while alive. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    /** Allocations and frees seen since construction. */
    std::size_t allocations() const;
    std::size_t frees() const;

private:
    std::size_t startAllocations, startFrees;
};

/** Runs a function on a thread with the given stack size, as some hosts give their worker
    threads, and waits for it; false when it did not finish within a minute. */
bool runOnThreadWithStack (std::size_t stackBytes, std::function<void()> function);

/** A folder under the build tree that is emptied when created. */
juce::File freshTemporaryFolder (const juce::String& name);
} // namespace test_support
