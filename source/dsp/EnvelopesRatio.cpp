#include "dsp/EnvelopesRatio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// The loader runs ifunc resolvers (target_clones) before a sanitizer's runtime is set up, and an
// instrumented resolver crashes there: sanitizer builds take the plain code path.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define SORVANTA_LANE_CLONES
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define SORVANTA_LANE_CLONES
 #endif
#endif
#ifndef SORVANTA_LANE_CLONES
 #define SORVANTA_LANE_CLONES __attribute__ ((target_clones ("avx512f", "avx", "default")))
#endif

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

    /** What one pass over a channel pair reads and carries on: the allpass cascades with lanes
        {chain A left, chain A right, chain B left, chain B right}, and the slow follower with a
        channel per lane. The shorter chain is padded with sections of coefficient 1 and state 0,
        which pass their input unchanged (y = v + 0, and the state stays v - y = 0). The kernels
        work on a local copy, so nothing they carry from sample to sample goes through memory. */
    struct PairPass
    {
        const float* left;
        const float* right;
        float* leftEnvelope;
        float* rightEnvelope;
        float* leftRatio;
        float* rightRatio;
        int numSamples;
        const Lanes* coefficients;
        Lanes* states;
        PeakFollower slowFollower;
        FloatLanes slowState;
    };

    /** The cascades' input for sample i: both channels, twice. */
    [[gnu::always_inline]] inline void readInput (const PairPass& pass, int i, Lanes& value) noexcept
    {
        // A non-finite sample would stay in the allpass states for good.
        const auto l = std::isfinite (pass.left[i]) ? (double) pass.left[i] : 0.0;
        const auto r = std::isfinite (pass.right[i]) ? (double) pass.right[i] : 0.0;
        value = Lanes { l, r, l, r };
    }

    /** The cascades' output for sample i: the two envelopes, then the ratio of each to its slow
        follower, with the operations of the plain path in the same order. */
    [[gnu::always_inline]] inline void finishSample (PairPass& pass, int i, Lanes value) noexcept
    {
        const auto squares = value * value;
        const FloatLanes envelope { (float) std::sqrt (squares[0] + squares[2]), (float) std::sqrt (squares[1] + squares[3]), 0.0f, 0.0f };
        const auto ratio = envelope * (1.0f / (pass.slowFollower.process (pass.slowState, envelope) + EnvelopesRatio::slowEnvelopeGuard));

        pass.leftEnvelope[i] = envelope[0];
        pass.rightEnvelope[i] = envelope[1];
        pass.leftRatio[i] = ratio[0];
        pass.rightRatio[i] = ratio[1];
    }

    /** A cascade of fixed length, run as a wavefront: at step t section k takes sample t - k, the
        output its predecessor gave one step earlier. The sections of one step are independent, so
        they run side by side instead of one after another; each section still sees its samples in
        order with the same arithmetic, so the outputs are those of the plain cascade. Coefficients,
        states and the values in flight stay in registers for the block. */
    template <int Sections>
    [[gnu::always_inline]] inline void runFixed (PairPass& caller) noexcept
    {
        constexpr auto size = (std::size_t) Sections;
        auto pass = caller;
        const auto n = pass.numSamples;
        Lanes a[size], s[size], v[size] {};
        for (int k = 0; k < Sections; ++k)
        {
            a[k] = pass.coefficients[k];
            s[k] = pass.states[k];
        }

        // Last section first, so that each reads what its predecessor gave at the previous step.
        // Inlined, so that they are built for the CPU of the calling clone.
        const auto section = [&] (int k, int t) __attribute__ ((always_inline))
        {
            Lanes x;
            if (k == 0)
                readInput (pass, t, x);
            else
                x = v[k - 1];
            const auto y = a[k] * x + s[k];
            s[k] = x - a[k] * y;
            v[k] = y;
        };
        const auto edgeStep = [&] (int t) __attribute__ ((always_inline))
        {
            for (int k = Sections - 1; k >= 0; --k)
                if (t - k >= 0 && t - k < n)
                    section (k, t);
            if (t - (Sections - 1) >= 0 && t - (Sections - 1) < n)
                finishSample (pass, t - (Sections - 1), v[Sections - 1]);
        };

        const auto lastStep = n + Sections - 1;
        int t = 0;
        for (; t < std::min (Sections - 1, lastStep); ++t)
            edgeStep (t);

        for (; t < n; ++t)
        {
#pragma GCC unroll 32
            for (int k = Sections - 1; k >= 0; --k)
                section (k, t);
            finishSample (pass, t - (Sections - 1), v[Sections - 1]);
        }

        for (; t < lastStep; ++t)
            edgeStep (t);

        for (int k = 0; k < Sections; ++k)
            pass.states[k] = s[k];
        caller.slowState = pass.slowState;
    }

    void runAnyLength (PairPass& caller, int numSections) noexcept
    {
        auto pass = caller;
        for (int i = 0; i < pass.numSamples; ++i)
        {
            Lanes value;
            readInput (pass, i, value);
            for (int k = 0; k < numSections; ++k)
            {
                const auto a = pass.coefficients[k];
                const auto output = a * value + pass.states[k];
                pass.states[k] = value - a * output;
                value = output;
            }
            finishSample (pass, i, value);
        }
        caller.slowState = pass.slowState;
    }

    /** With AVX the four lanes are one register, and with AVX-512's 32 registers the whole
        cascade stays in them; without AVX the compiler splits the lanes in two. This file is
        compiled without floating-point contraction: the sums round exactly as in
        AllpassChain::processSample, also where fused multiply-add exists. */
    SORVANTA_LANE_CLONES
    void runLanes (PairPass& pass, int numSections) noexcept
    {
        switch (numSections)
        {
            case 6:  runFixed<6> (pass); break;
            case 7:  runFixed<7> (pass); break;
            case 8:  runFixed<8> (pass); break;
            case 9:  runFixed<9> (pass); break;
            case 10: runFixed<10> (pass); break;
            default: runAnyLength (pass, numSections); break;
        }
    }
} // namespace

bool EnvelopesRatio::ratioOfPair (const float* left, const float* right, int numSamples) noexcept
{
    const auto sectionsA = chainA.getNumSections(), sectionsB = chainB.getNumSections();
    const auto numSections = std::max (sectionsA, sectionsB);

    if (numSections > maxLaneSections || slowStates.size() < 2)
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

    PairPass pass { left, right, envelope.getWritePointer (0), envelope.getWritePointer (1),
                    ratio.getWritePointer (0), ratio.getWritePointer (1), numSamples,
                    coefficients, states, slowFollower, FloatLanes { slowStates[0], slowStates[1], 0.0f, 0.0f } };
    runLanes (pass, numSections);

    slowStates[0] = pass.slowState[0];
    slowStates[1] = pass.slowState[1];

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
