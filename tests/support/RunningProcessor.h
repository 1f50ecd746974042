#pragma once

#include "core/PluginProcessor.h"

#include <functional>

namespace test_support
{
/** The plug-in's processor driven as a host drives it: prepared, parameters set through the
    host's path, buffers processed block by block. Editor tests use it to feed the displays. */
class RunningProcessor
{
public:
    RunningProcessor (double sampleRate, int blockSize);

    ombrel::BrimvaleAudioProcessor processor;

    /** Sets a host parameter to a value in its own units. */
    void set (const juce::String& id, float value);
    float get (const juce::String& id) const;

    /** Processes main (and side-chain) audio in place in blocks of the prepared size, calling
        `afterBlock` with the block's start and length after each one. */
    using BlockCallback = std::function<void (const juce::AudioBuffer<float>& processed, int start, int length)>;
    void process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sideChain = nullptr,
                  const BlockCallback& afterBlock = {});

    int getBlockSize() const noexcept { return blockSize; }

private:
    const int blockSize;
    juce::AudioBuffer<float> hostBuffer;
    juce::MidiBuffer midi;
};
} // namespace test_support
