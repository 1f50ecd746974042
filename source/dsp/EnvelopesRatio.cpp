/*
 * Computes, per channel, the magnitude envelope of a signal from two allpass chains whose outputs
 * are the real and imaginary parts of an analytic signal, then divides it by a slow peak-followed
 * copy to get an onset ratio. prepare must run first: it designs the network for the sample rate
 * and sizes the envelope and ratio buffers that process clamps to. For exactly two channels,
 * process first tries the shaper pass through runPair, which packs both chains' section states
 * into four lanes, runs the pass and copies the states back; if that refuses, it runs the scalar
 * loops per channel. Both paths read and write the same chain states and slowStates, so a block on
 * one path continues where the other left off.
 */
#include "dsp/EnvelopesRatio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ombrel::dsp::transient_shaper
{
// Only the times are set here; prepare later gives the follower its sample rate.
EnvelopesRatio::EnvelopesRatio()
{
    slowFollower.setAttackTime (defaultSlowAttackMs);
    slowFollower.setReleaseTime (defaultSlowReleaseMs);
}

void EnvelopesRatio::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto channels = (int) spec.numChannels;

    // The design depends on the sample rate, so both chains are rebuilt from its two coefficient
    // sets, with one state set per channel.
    design = PhaseDifferenceNetworkDesign::forSampleRate (spec.sampleRate);
    chainA.prepare (design.chainACoefficients, channels);
    chainB.prepare (design.chainBCoefficients, channels);

    slowFollower.prepare (spec.sampleRate);
    // std::max keeps a negative channel count from becoming a huge size; with fewer than two
    // states runPair refuses.
    slowStates.assign ((size_t) std::max (0, channels), 0.0f);

    envelope.setSize (channels, (int) spec.maximumBlockSize);
    ratio.setSize (channels, (int) spec.maximumBlockSize);
    envelope.clear();
    ratio.clear();
    // setSize may move the buffer's storage, so the old view is dropped instead of being left
    // pointing into it.
    lastEnvelope = {};
}

// Clears filter and slow-follower states but keeps the design and the buffer sizes.
void EnvelopesRatio::reset() noexcept
{
    chainA.reset();
    chainB.reset();
    std::fill (slowStates.begin(), slowStates.end(), 0.0f);
}

bool EnvelopesRatio::runPair (ShaperPass& pass) noexcept
{
    const auto sectionsA = chainA.getNumSections(), sectionsB = chainB.getNumSections();
    const auto numSections = std::max (sectionsA, sectionsB);

    // The pass works on fixed arrays of maxShaperPassSections sections and needs states for
    // channels 0 and 1; refusing here leaves every state untouched, so process can fall back to
    // the scalar loops.
    if (numSections > maxShaperPassSections || slowStates.size() < 2)
        return false;

    const auto& a = chainA.getCoefficients();
    const auto& b = chainB.getCoefficients();
    // Direct pointers to each chain's per-section states for channels 0 and 1, read before the
    // pass and written after it.
    double* statesA[] { chainA.getChannelStates (0), chainA.getChannelStates (1) };
    double* statesB[] { chainB.getChannelStates (0), chainB.getChannelStates (1) };

    // Lanes {chain A left, chain A right, chain B left, chain B right}; the shorter chain is
    // padded with sections of coefficient 1 and state 0, which pass their input unchanged
    // (y = v + 0, and the state stays v - y = 0).
    alignas (32) double coefficients[4 * maxShaperPassSections], states[4 * maxShaperPassSections];

    // For example, with 4 sections in A and 5 in B, section 4 holds B's last coefficient and
    // states in lanes 2 and 3 and the pass-through padding in lanes 0 and 1.
    for (int k = 0; k < numSections; ++k)
    {
        const auto inA = k < sectionsA, inB = k < sectionsB;
        auto* sectionCoefficients = coefficients + 4 * k;
        auto* sectionStates = states + 4 * k;
        sectionCoefficients[0] = sectionCoefficients[1] = inA ? a[(size_t) k] : 1.0;
        sectionCoefficients[2] = sectionCoefficients[3] = inB ? b[(size_t) k] : 1.0;
        sectionStates[0] = inA ? statesA[0][k] : 0.0;
        sectionStates[1] = inA ? statesA[1][k] : 0.0;
        sectionStates[2] = inB ? statesB[0][k] : 0.0;
        sectionStates[3] = inB ? statesB[1][k] : 0.0;
    }

    pass.numSections = numSections;
    pass.coefficients = coefficients;
    pass.states = states;
    // The slow follower's coefficients and the current states of channels 0 and 1 go into the
    // pass, so it continues from where the scalar path stopped.
    pass.slow = { slowFollower.getAttackCoefficient(), slowFollower.getReleaseCoefficient(), { slowStates[0], slowStates[1] } };

    // On failure the copied-in states are discarded; the chains and slowStates keep their values
    // from before the call.
    if (! runShaperPass (pass))
        return false;

    slowStates[0] = pass.slow.state[0];
    slowStates[1] = pass.slow.state[1];

    // Only real sections are written back; the padding lanes are dropped.
    for (int k = 0; k < numSections; ++k)
    {
        if (k < sectionsA)
        {
            statesA[0][k] = states[4 * k];
            statesA[1][k] = states[4 * k + 1];
        }
        if (k < sectionsB)
        {
            statesB[0][k] = states[4 * k + 2];
            statesB[1][k] = states[4 * k + 3];
        }
    }

    // Both pointers address this function's stack arrays, so they are cleared before returning
    // rather than left dangling in the caller's pass.
    pass.coefficients = nullptr;
    pass.states = nullptr;
    return true;
}

// Fills the ratio-output fields of a pass for two channels, writing envelopes into envelope and
// ratios into ratio; runPair adds the network and follower fields.
bool EnvelopesRatio::ratioOfPair (const float* left, const float* right, int numSamples) noexcept
{
    ShaperPass pass;
    pass.output = ShaperPass::Output::ratio;
    pass.left = left;
    pass.right = right;
    pass.numSamples = numSamples;
    pass.leftEnvelope = envelope.getWritePointer (0);
    pass.rightEnvelope = envelope.getWritePointer (1);
    pass.leftOutput = ratio.getWritePointer (0);
    pass.rightOutput = ratio.getWritePointer (1);
    return runPair (pass);
}

void EnvelopesRatio::setSlowFollowerTimes (float attackMs, float releaseMs) noexcept
{
    slowFollower.setAttackTime (attackMs);
    slowFollower.setReleaseTime (releaseMs);
}

juce::dsp::AudioBlock<float> EnvelopesRatio::process (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    // Clamping to the prepared buffers means a longer input is cut to maximumBlockSize rather than
    // written past the end.
    const auto channels = std::min ((int) input.getNumChannels(), ratio.getNumChannels());
    const auto numSamples = std::min ((int) input.getNumSamples(), ratio.getNumSamples());

    if (channels <= 0 || numSamples <= 0)
    {
        // Emptying lastEnvelope keeps it from describing an older block.
        lastEnvelope = {};
        return {};
    }

    // The short-circuit tries the pair path only for exactly two channels; when it succeeds, the
    // loop condition tests paired and the scalar loops never run.
    const auto paired = channels == 2 && ratioOfPair (input.getChannelPointer (0), input.getChannelPointer (1), numSamples);

    for (int channel = 0; channel < channels && ! paired; ++channel)
    {
        auto* env = envelope.getWritePointer (channel);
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

        auto* out = ratio.getWritePointer (channel);
        // The follower state is kept in a local across the block and stored back once.
        auto slow = slowStates[(size_t) channel];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto e = env[i];
            // Multiplies by the reciprocal of the guarded slow envelope; e.g. e = 0.5 over a slow
            // value of 0.25 gives 2, while e equal to the slow value gives about 1.
            out[i] = e * (1.0f / (slowFollower.process (slow, e) + slowEnvelopeGuard));
        }

        slowStates[(size_t) channel] = slow;
    }

    // Both views cover only the processed channels and samples and point into member buffers, so
    // they stay valid until the next process or prepare.
    lastEnvelope = juce::dsp::AudioBlock<float> (envelope).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples);
    return juce::dsp::AudioBlock<float> (ratio).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples);
}
} // namespace ombrel::dsp::transient_shaper
