#include "dsp/OutputClipper.h"

#include "dsp/PrepareBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ombrel::dsp
{
namespace
{
    /** The largest magnitude in a block, NaN left out (std::max keeps what it has). Four lanes
        with their own running maximum, so the scan does not wait on one value from sample to
        sample; the maximum of the lanes is the block's, as the order of a maximum does not
        matter. */
    float peakMagnitude (const float* samples, int numSamples) noexcept
    {
        FloatLanes peaks {};
        int i = 0;
        for (; i + 4 <= numSamples; i += 4)
        {
            FloatLanes x;
            std::memcpy (&x, samples + i, sizeof (x));
            peaks = lanes::maximum (peaks, lanes::magnitude (x));
        }

        auto peak = 0.0f;
        for (int lane = 0; lane < 4; ++lane)
            peak = std::max (peak, peaks[lane]);
        for (; i < numSamples; ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }
} // namespace

namespace
{
    constexpr float silenceDb = -200.0f;
}

OutputClipper::OutputClipper()
{
    overshootFollower.setAttackTime (0.0f);
    overshootFollower.setReleaseTime (releaseMs);
}

void OutputClipper::prepare (const juce::dsp::ProcessSpec& spec)
{
    audio_framework::dsp::prepareBuffer (gainBuffer, spec);
    overshootFollower.prepare (spec.sampleRate);
    reset();
}

void OutputClipper::reset() noexcept
{
    overshoots.fill (0.0f);
}

OutputClipper::Mode OutputClipper::modeFromValue (float rawValue) noexcept
{
    if (! std::isfinite (rawValue))
        return Mode::off;

    switch (juce::roundToInt (rawValue))
    {
        case 1:  return Mode::automatic;
        case 2:  return Mode::clip;
        default: return Mode::off;
    }
}

void OutputClipper::process (juce::dsp::AudioBlock<float>& block, int numSamples, Mode mode) noexcept
{
    numSamples = std::min (numSamples, (int) block.getNumSamples());
    const auto channels = std::min ((int) block.getNumChannels(), 2);

    if (mode == Mode::clip)
    {
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::clip (block.getChannelPointer ((size_t) c), block.getChannelPointer ((size_t) c), -1.0f, 1.0f, numSamples);
    }
    else if (mode == Mode::automatic)
    {
        limit (block, numSamples);
    }
}

void OutputClipper::limit (juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    const auto channels = std::min ({ (int) block.getNumChannels(), 2, gainBuffer.getNumChannels() });
    numSamples = std::min (numSamples, gainBuffer.getNumSamples());

    for (int c = 0; c < channels; ++c)
    {
        auto* samples = block.getChannelPointer ((size_t) c);
        auto& overshoot = overshoots[(size_t) c];

        // At rest and within full scale the gain is 1 throughout: nothing to do.
        // NaN passes by (max keeps the peak): its gain would be 1 and it leaves the follower at 0.
        if (overshoot == 0.0f && peakMagnitude (samples, numSamples) <= 1.0f)
            continue;

        auto* gains = gainBuffer.getWritePointer (c);
        // In locals for the loop, so the stores to the gains cannot send them through memory.
        const auto follower = overshootFollower;
        auto state = overshoot;

        // Overshoot above 0 dBFS in dB, held by a follower that attacks at once and releases
        // over a few ms; its negation is the gain that brings the peak back to 0 dBFS. Within
        // full scale the overshoot is 0 without a logarithm.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto magnitude = std::abs (samples[i]);
            const auto level = magnitude > 1.0f ? std::max (20.0f * std::log10 (magnitude), silenceDb) : (magnitude <= 1.0f ? 0.0f : silenceDb);
            const auto held = follower.process (state, std::max (level, 0.0f));
            gains[i] = held <= 0.0f ? 1.0f : (-held <= silenceDb ? 0.0f : std::pow (10.0f, -held / 20.0f));
        }

        juce::FloatVectorOperations::multiply (samples, gains, numSamples);
        JUCE_SNAP_TO_ZERO (state);
        overshoot = state;
    }
}
} // namespace ombrel::dsp
