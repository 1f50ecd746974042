#include "dsp/EnvelopesRatio.h"

#include <algorithm>
#include <cmath>

namespace ombrel::dsp::transient_shaper
{
EnvelopesRatio::EnvelopesRatio()
{
    slowFollower.setAttackTime (defaultSlowAttackMs);
    slowFollower.setReleaseTime (defaultSlowReleaseMs);
}

void EnvelopesRatio::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto channels = (int) spec.numChannels;

    design = PhaseDifferenceNetworkDesign::forSampleRate (spec.sampleRate);
    chainA.prepare (design.chainACoefficients, channels);
    chainB.prepare (design.chainBCoefficients, channels);

    slowFollower.prepare (spec.sampleRate);
    slowStates.assign ((size_t) std::max (0, channels), 0.0f);

    envelope.setSize (channels, (int) spec.maximumBlockSize);
    ratio.setSize (channels, (int) spec.maximumBlockSize);
    envelope.clear();
    ratio.clear();
    lastEnvelope = {};
}

void EnvelopesRatio::reset() noexcept
{
    chainA.reset();
    chainB.reset();
    std::fill (slowStates.begin(), slowStates.end(), 0.0f);
}

namespace
{
    using Lanes = double __attribute__ ((vector_size (32)));

    /** The allpass cascades with lanes {chain A left, chain A right, chain B left, chain B right}.
        The shorter chain is padded with sections of coefficient 1 and state 0, which pass their
        input unchanged (y = v + 0, and the state stays v - y = 0). With AVX the four lanes are one
        register; without it the compiler splits them into two. No fused multiply-add: the sums
        round exactly as in AllpassChain::processSample. */
    __attribute__ ((target_clones ("avx", "default")))
    void runLanes (const float* left, const float* right, float* leftEnvelope, float* rightEnvelope, int numSamples,
                   const Lanes* coefficients, Lanes* states, int numSections) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto l = std::isfinite (left[i]) ? (double) left[i] : 0.0;
            const auto r = std::isfinite (right[i]) ? (double) right[i] : 0.0;
            Lanes value { l, r, l, r };

            for (int section = 0; section < numSections; ++section)
            {
                const auto a = coefficients[section];
                const auto output = a * value + states[section];
                states[section] = value - a * output;
                value = output;
            }

            const auto squares = value * value;
            leftEnvelope[i] = (float) std::sqrt (squares[0] + squares[2]);
            rightEnvelope[i] = (float) std::sqrt (squares[1] + squares[3]);
        }
    }
} // namespace

bool EnvelopesRatio::envelopeOfPair (const float* left, const float* right, float* leftEnvelope, float* rightEnvelope, int numSamples) noexcept
{
    const auto sectionsA = chainA.getNumSections(), sectionsB = chainB.getNumSections();
    const auto numSections = std::max (sectionsA, sectionsB);

    if (numSections > maxLaneSections)
        return false;

    const auto& a = chainA.getCoefficients();
    const auto& b = chainB.getCoefficients();
    double* statesA[] { chainA.getChannelStates (0), chainA.getChannelStates (1) };
    double* statesB[] { chainB.getChannelStates (0), chainB.getChannelStates (1) };

    alignas (32) Lanes coefficients[maxLaneSections], states[maxLaneSections];

    for (int k = 0; k < numSections; ++k)
    {
        const auto inA = k < sectionsA, inB = k < sectionsB;
        const auto ca = inA ? a[(size_t) k] : 1.0, cb = inB ? b[(size_t) k] : 1.0;
        coefficients[k] = Lanes { ca, ca, cb, cb };
        states[k] = Lanes { inA ? statesA[0][k] : 0.0, inA ? statesA[1][k] : 0.0,
                            inB ? statesB[0][k] : 0.0, inB ? statesB[1][k] : 0.0 };
    }

    runLanes (left, right, leftEnvelope, rightEnvelope, numSamples, coefficients, states, numSections);

    for (int k = 0; k < numSections; ++k)
    {
        if (k < sectionsA)
        {
            statesA[0][k] = states[k][0];
            statesA[1][k] = states[k][1];
        }
        if (k < sectionsB)
        {
            statesB[0][k] = states[k][2];
            statesB[1][k] = states[k][3];
        }
    }

    return true;
}

void EnvelopesRatio::setSlowFollowerTimes (float attackMs, float releaseMs) noexcept
{
    slowFollower.setAttackTime (attackMs);
    slowFollower.setReleaseTime (releaseMs);
}

juce::dsp::AudioBlock<float> EnvelopesRatio::process (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto channels = std::min ((int) input.getNumChannels(), ratio.getNumChannels());
    const auto numSamples = std::min ((int) input.getNumSamples(), ratio.getNumSamples());

    if (channels <= 0 || numSamples <= 0)
    {
        lastEnvelope = {};
        return {};
    }

    const auto paired = channels == 2
                        && envelopeOfPair (input.getChannelPointer (0), input.getChannelPointer (1),
                                           envelope.getWritePointer (0), envelope.getWritePointer (1), numSamples);

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* env = envelope.getWritePointer (channel);

        if (! paired)
        {
            const auto* in = input.getChannelPointer ((size_t) channel);

            for (int i = 0; i < numSamples; ++i)
            {
                // Magnitude of the analytic signal: the two chain outputs are its real and imaginary parts.
                // A non-finite sample would stay in the allpass states for good.
                const auto x = std::isfinite (in[i]) ? (double) in[i] : 0.0;
                const auto re = chainA.processSample (channel, x);
                const auto im = chainB.processSample (channel, x);
                env[i] = (float) std::sqrt (re * re + im * im);
            }
        }

        auto* out = ratio.getWritePointer (channel);
        auto slow = slowStates[(size_t) channel];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto e = env[i];
            out[i] = e * (1.0f / (slowFollower.process (slow, e) + slowEnvelopeGuard));
        }

        slowStates[(size_t) channel] = slow;
    }

    lastEnvelope = juce::dsp::AudioBlock<float> (envelope).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples);
    return juce::dsp::AudioBlock<float> (ratio).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples);
}
} // namespace ombrel::dsp::transient_shaper
