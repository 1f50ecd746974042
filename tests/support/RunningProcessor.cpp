/*
 * Feeds the plug-in's processor as a host would, through a fixed four-channel buffer: main stereo
 * in channels 0 and 1, side-chain stereo in 2 and 3. The constructor prepares at the given rate
 * and block size, and set and get go through the parameter tree. process cuts the caller's audio
 * into blocks, copies each into the reused host buffer, processes it, copies the main channels
 * back and calls the callback.
 */
#include "support/RunningProcessor.h"

#include <stdexcept>

namespace test_support
{
RunningProcessor::RunningProcessor (double sampleRate, int size)
    : blockSize (size),
      hostBuffer (4, size)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void RunningProcessor::set (const juce::String& id, float value)
{
    auto* parameter = processor.mParameters.getParameter (id);
    if (parameter == nullptr)
        throw std::invalid_argument ("no parameter " + id.toStdString());
    // The value is in the parameter's own units and is normalised first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float RunningProcessor::get (const juce::String& id) const
{
    auto* value = processor.mParameters.getRawParameterValue (id);
    if (value == nullptr)
        throw std::invalid_argument ("no parameter " + id.toStdString());
    return value->load();
}

void RunningProcessor::process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sideChain,
                                const BlockCallback& afterBlock)
{
    // The host's buffer holds the main bus (2 channels) then the side-chain bus (2 channels).
    for (int start = 0; start < main.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, main.getNumSamples() - start);
        // Keeps the allocation when a shorter last block shrinks the buffer.
        hostBuffer.setSize (4, length, false, false, true);
        hostBuffer.clear();

        for (int ch = 0; ch < 2; ++ch)
        {
            // The modulo repeats a mono source on both channels of a bus.
            hostBuffer.copyFrom (ch, 0, main, ch % main.getNumChannels(), start, length);
            if (sideChain != nullptr)
                hostBuffer.copyFrom (2 + ch, 0, *sideChain, ch % sideChain->getNumChannels(), start, length);
        }

        processor.processBlock (hostBuffer, midi);

        // Only the caller's main channels are written back; the side-chain is left unchanged.
        for (int ch = 0; ch < main.getNumChannels(); ++ch)
            main.copyFrom (ch, start, hostBuffer, ch, 0, length);

        if (afterBlock)
            afterBlock (hostBuffer, start, length);
    }
}
} // namespace test_support
