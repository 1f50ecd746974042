#include "dsp/SweptCascade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// glibc's vector math library takes several tangents per call, within a few units in the last
// place of the scalar tan, which rounding to float almost always hides; elsewhere the scalar
// tan runs.
#if defined(SORVANTA_HAS_LIBMVEC) && defined(__x86_64__) && defined(__GLIBC_PREREQ)
 #if __GLIBC_PREREQ(2, 35)
  #define SORVANTA_VECTOR_MATH 1
  #include <immintrin.h>
 #endif
#endif

// The loader runs ifunc resolvers (target_clones) before a sanitizer's runtime is set up, and an
// instrumented resolver crashes there: sanitizer builds take the plain code path, as do targets
// without ifuncs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || ! defined(__x86_64__) || ! defined(__ELF__)
 #define SORVANTA_SWEEP_CLONES
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define SORVANTA_SWEEP_CLONES
 #endif
#endif
#ifndef SORVANTA_SWEEP_CLONES
 #define SORVANTA_SWEEP_CLONES __attribute__ ((target_clones ("avx2", "default")))
#endif

namespace ombrel::dsp
{
namespace
{
    const auto sweepResonance = static_cast<float> (1.0 / std::sqrt (2.0));

    // Tangents are taken in groups of this many samples.
    constexpr int mathGroup = 8;

#if SORVANTA_VECTOR_MATH
    extern "C" __m128d _ZGVbN2v_tan (__m128d) noexcept;
    extern "C" __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_tan (__m256d) noexcept;

    __attribute__ ((target ("avx2"))) void tangentWide (double* values, int count) noexcept
    {
        for (int i = 0; i < count; i += 4)
            _mm256_storeu_pd (values + i, _ZGVdN4v_tan (_mm256_loadu_pd (values + i)));
    }
#endif

    /** tan of count values in place; count is a multiple of mathGroup. */
    void tangent (double* values, int count, [[maybe_unused]] bool wide) noexcept
    {
#if SORVANTA_VECTOR_MATH
        if (wide)
            return tangentWide (values, count);

        for (int i = 0; i < count; i += 2)
            _mm_storeu_pd (values + i, _ZGVbN2v_tan (_mm_loadu_pd (values + i)));
#else
        for (int i = 0; i < count; ++i)
            values[i] = std::tan (values[i]);
#endif
    }

    // Four samples at a time in vector types: the compiler leaves loops of unknown length scalar.
    using FourFloats = float __attribute__ ((vector_size (16)));
    using FourDoubles = double __attribute__ ((vector_size (32)));

    /** The arguments of the tangents: pi times each cutoff (base times the exponential, at most
        highest) over the rate. count is a multiple of four. */
    SORVANTA_SWEEP_CLONES
    void tangentArguments (const float* exponentials, int count, float base, float highest, double sampleRate, double* arguments) noexcept
    {
        for (int i = 0; i < count; i += 4)
        {
            FourFloats exponential;
            std::memcpy (&exponential, exponentials + i, sizeof (exponential));
            auto cutoff = base * exponential;
            cutoff = highest < cutoff ? FourFloats {} + highest : cutoff; // std::min (cutoff, highest)
            const FourDoubles argument = 3.141592653589793 * __builtin_convertvector (cutoff, FourDoubles) / sampleRate;
            std::memcpy (arguments + i, &argument, sizeof (argument));
        }
    }

    /** The filter coefficients for each tangent, with JUCE's StateVariableTPTFilter's formulas
        (float products, double sums). count is a multiple of four. */
    SORVANTA_SWEEP_CLONES
    void coefficientsFor (const double* tangents, int count, float* gs, float* hs, float* gPlusR2s) noexcept
    {
        const auto R2 = static_cast<float> (1.0 / sweepResonance);
        for (int i = 0; i < count; i += 4)
        {
            FourDoubles tangent;
            std::memcpy (&tangent, tangents + i, sizeof (tangent));
            const auto g = __builtin_convertvector (tangent, FourFloats);
            const auto sum = 1.0 + __builtin_convertvector (R2 * g, FourDoubles) + __builtin_convertvector (g * g, FourDoubles);
            const auto h = __builtin_convertvector (1.0 / sum, FourFloats);
            const auto gPlusR2 = g + R2;
            std::memcpy (gs + i, &g, sizeof (g));
            std::memcpy (hs + i, &h, sizeof (h));
            std::memcpy (gPlusR2s + i, &gPlusR2, sizeof (gPlusR2));
        }
    }

    //==========================================================================
    // The wavefront: lane 7 - k holds stage k, low-pass stages first, so that at step t an
    // unaligned load at sample t - 7 of a coefficient array gives every stage the coefficient of
    // the sample it works on (t - k).
    constexpr int lanes = 8;
    using Lanes = float __attribute__ ((vector_size (32)));
    using LaneInts = int __attribute__ ((vector_size (32)));

    [[gnu::always_inline]] inline void loadLanes (const float* source, Lanes& value) noexcept
    {
        std::memcpy (&value, source, sizeof (value));
    }

    /** Each lane from the high-pass array where the lane holds a high-pass stage, else from the
        low-pass array, at sample first + lane. */
    [[gnu::always_inline]] inline void loadSides (const float* low, const float* high, int first, LaneInts highpassLane, Lanes& value) noexcept
    {
        Lanes lowValues, highValues;
        loadLanes (low + first, lowValues);
        loadLanes (high + first, highValues);
        value = highpassLane ? highValues : lowValues;
    }

    struct SideCoefficients
    {
        const float* g;
        const float* h;
        const float* gPlusR2;
    };

    /** What one block of the cascade reads and carries on. The kernels work on a local copy, so
        nothing they carry from sample to sample goes through memory. */
    struct CascadePass
    {
        float* channels[2];
        int numSamples;
        int lowpassStages;
        SideCoefficients sides[2];
        Lanes s1[2], s2[2]; // per channel
    };

    /** The cascade of a fixed number of stages as a wavefront: at step t stage k takes sample
        t - k, the output its predecessor gave one step earlier. The stages of one step are
        independent, so they run side by side; each still sees its samples in order, with its own
        coefficients and the arithmetic of the plain filter, so the outputs are the plain
        cascade's. At the block's edges the stages without a sample keep their states. */
    template <int Stages, int Channels>
    [[gnu::always_inline]] inline void runFixed (CascadePass& caller) noexcept
    {
        static_assert (Stages >= 1 && Stages <= lanes);
        auto pass = caller;
        const auto n = pass.numSamples;
        const LaneInts laneStage { 7, 6, 5, 4, 3, 2, 1, 0 };
        const LaneInts highpassLane = laneStage >= (LaneInts {} + pass.lowpassStages);
        constexpr auto lastLane = lanes - Stages;

        Lanes s1[(size_t) Channels], s2[(size_t) Channels], y[(size_t) Channels];
        #pragma GCC unroll 2
        for (int c = 0; c < Channels; ++c)
        {
            s1[c] = pass.s1[c];
            s2[c] = pass.s2[c];
            y[c] = Lanes {};
        }

        const auto& low = pass.sides[0];
        const auto& high = pass.sides[1];

        // Inlined, so that they are built for the CPU of the calling clone.
        const auto step = [&] (int t, bool edge) __attribute__ ((always_inline))
        {
            const auto first = t - (lanes - 1);
            Lanes g, h, gPlusR2;
            loadSides (low.g, high.g, first, highpassLane, g);
            loadSides (low.h, high.h, first, highpassLane, h);
            loadSides (low.gPlusR2, high.gPlusR2, first, highpassLane, gPlusR2);
            const LaneInts running = edge ? ((laneStage <= (LaneInts {} + t)) & (laneStage > (LaneInts {} + (t - n)))) : LaneInts {} - 1;
            const auto out = t - (Stages - 1);

            #pragma GCC unroll 2
            for (int c = 0; c < Channels; ++c)
            {
                const auto input = (! edge || t < n) ? pass.channels[c][t] : 0.0f;
                const Lanes x = __builtin_shufflevector (y[c], (Lanes { input }), 1, 2, 3, 4, 5, 6, 7, 8);

                const Lanes yHP = h * (x - s1[c] * gPlusR2 - s2[c]);
                const Lanes yBP = yHP * g + s1[c];
                const Lanes nextS1 = yHP * g + yBP;
                const Lanes yLP = yBP * g + s2[c];
                const Lanes nextS2 = yBP * g + yLP;

                s1[c] = running ? nextS1 : s1[c];
                s2[c] = running ? nextS2 : s2[c];
                y[c] = highpassLane ? yHP : yLP;

                if (! edge || (out >= 0 && out < n))
                    pass.channels[c][out] = y[c][lastLane];
            }
        };

        const auto lastStep = n + Stages - 1;
        int t = 0;
        for (; t < std::min (Stages - 1, lastStep); ++t)
            step (t, true);

        for (; t < n; ++t)
            step (t, false);

        for (; t < lastStep; ++t)
            step (t, true);

        #pragma GCC unroll 2
        for (int c = 0; c < Channels; ++c)
        {
            caller.s1[c] = s1[c];
            caller.s2[c] = s2[c];
        }
    }

    template <int Channels>
    [[gnu::always_inline]] inline void runChannels (CascadePass& pass, int stages) noexcept
    {
        switch (stages)
        {
            case 1: runFixed<1, Channels> (pass); break;
            case 2: runFixed<2, Channels> (pass); break;
            case 3: runFixed<3, Channels> (pass); break;
            case 4: runFixed<4, Channels> (pass); break;
            case 5: runFixed<5, Channels> (pass); break;
            case 6: runFixed<6, Channels> (pass); break;
            case 7: runFixed<7, Channels> (pass); break;
            case 8: runFixed<8, Channels> (pass); break;
            default: break;
        }
    }

    /** Eight lanes are one AVX register; without AVX the compiler splits them in two. This file
        is compiled without floating-point contraction: every product and sum rounds as in the
        plain filter, also where fused multiply-add exists. */
    SORVANTA_SWEEP_CLONES
    void runCascade (CascadePass& pass, int stages, int numChannels) noexcept
    {
        if (numChannels == 2)
            runChannels<2> (pass, stages);
        else
            runChannels<1> (pass, stages);
    }
} // namespace

//==============================================================================
void SweptCascade::prepare (double sampleRate, int maximumBlockSize)
{
    mSampleRate = sampleRate;
    mHighestCutoff = static_cast<float> (sampleRate * highestCutoffRatio);
    mMaximumBlockSize = std::max (0, maximumBlockSize);

    const auto padded = static_cast<size_t> (mMaximumBlockSize + 2 * coefficientPadding);
    for (auto& side : mSides)
        for (auto* values : { &side.gs, &side.hs, &side.gPlusR2s })
            values->assign (padded, 0.0f);

    const auto grouped = static_cast<size_t> ((mMaximumBlockSize + mathGroup - 1) / mathGroup * mathGroup);
    mExponentials.assign (grouped, 0.0f);
    mTangents.assign (grouped, 0.0);

#if SORVANTA_VECTOR_MATH
    __builtin_cpu_init();
    mWideVectorMath = __builtin_cpu_supports ("avx2");
#endif

    resetStates();
    forgetTuning();
}

void SweptCascade::resetStates() noexcept
{
    mS1 = {};
    mS2 = {};
}

void SweptCascade::forgetTuning() noexcept
{
    for (auto& side : mSides)
        side.exponent = -1.0f;
}

void SweptCascade::setSweep (Side side, float base, float logRange) noexcept
{
    auto& tuning = mSides[static_cast<size_t> (side)];
    tuning.base = base;
    tuning.logRange = logRange;
    tuning.exponent = -1.0f;
}

void SweptCascade::tune (SideTuning& side, const float* exponents, int numSamples) noexcept
{
    auto* gs = side.gs.data() + coefficientPadding;
    auto* hs = side.hs.data() + coefficientPadding;
    auto* gPlusR2s = side.gPlusR2s.data() + coefficientPadding;

    // Samples that keep the last exponent keep its coefficients.
    int first = 0;
    while (first < numSamples && exponents[first] == side.exponent)
        ++first;

    std::fill (gs, gs + first, side.g);
    std::fill (hs, hs + first, side.h);
    std::fill (gPlusR2s, gPlusR2s + first, side.gPlusR2);

    if (first == numSamples)
        return;

    // From here every sample is tuned: one with the same exponent as its predecessor gets the
    // same coefficients anyway.
    const auto count = numSamples - first;
    const auto grouped = (count + mathGroup - 1) / mathGroup * mathGroup;
    auto* exponentials = mExponentials.data();
    auto* tangents = mTangents.data();

    // The scalar exp, in a loop of its own where the calls overlap: the vector library's float
    // exp is a unit in the last place off in many places, and its double exp rounded to float in
    // a few, which the cascade turns into output differences of several parts in a million.
    for (int i = 0; i < count; ++i)
        exponentials[i] = std::exp (exponents[first + i] * side.logRange);
    std::fill (exponentials + count, exponentials + grouped, 1.0f);

    tangentArguments (exponentials, grouped, side.base, mHighestCutoff, mSampleRate, tangents);
    tangent (tangents, grouped, mWideVectorMath);
    // Whole groups: what lands after the block's last sample is padding, which the wavefront
    // reads only for stages without a sample.
    coefficientsFor (tangents, grouped, gs + first, hs + first, gPlusR2s + first);

    const auto last = numSamples - 1;
    side.exponent = exponents[last];
    side.g = gs[last];
    side.h = hs[last];
    side.gPlusR2 = gPlusR2s[last];
}

void SweptCascade::process (float* const* channels, int numChannels, int numSamples,
                            const float* lowpassExponents, int lowpassStages,
                            const float* highpassExponents, int highpassStages) noexcept
{
    numSamples = std::min (numSamples, mMaximumBlockSize);
    numChannels = std::clamp (numChannels, 0, 2);
    lowpassStages = lowpassExponents != nullptr ? std::clamp (lowpassStages, 1, maximumStages) : 0;
    highpassStages = highpassExponents != nullptr ? std::clamp (highpassStages, 1, maximumStages) : 0;
    const auto stages = lowpassStages + highpassStages;

    if (numSamples <= 0 || numChannels == 0 || stages == 0)
        return;

    if (lowpassStages > 0)
        tune (mSides[lowpass], lowpassExponents, numSamples);
    if (highpassStages > 0)
        tune (mSides[highpass], highpassExponents, numSamples);

    CascadePass pass {};
    pass.numSamples = numSamples;
    pass.lowpassStages = lowpassStages;
    for (size_t side = 0; side < 2; ++side)
        pass.sides[side] = { mSides[side].gs.data() + coefficientPadding, mSides[side].hs.data() + coefficientPadding,
                             mSides[side].gPlusR2s.data() + coefficientPadding };

    // Lane 7 - k holds stage k: the low-pass stages, then the high-pass stages.
    const auto stateOf = [&] (auto& states, int k, size_t channel) -> float&
    {
        return k < lowpassStages ? states[lowpass][(size_t) k][channel] : states[highpass][(size_t) (k - lowpassStages)][channel];
    };

    for (int c = 0; c < numChannels; ++c)
    {
        const auto channel = static_cast<size_t> (c);
        pass.channels[c] = channels[c];
        for (int k = 0; k < stages; ++k)
        {
            pass.s1[c][lanes - 1 - k] = stateOf (mS1, k, channel);
            pass.s2[c][lanes - 1 - k] = stateOf (mS2, k, channel);
        }
    }

    runCascade (pass, stages, numChannels);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto channel = static_cast<size_t> (c);
        for (int k = 0; k < stages; ++k)
        {
            stateOf (mS1, k, channel) = pass.s1[c][lanes - 1 - k];
            stateOf (mS2, k, channel) = pass.s2[c][lanes - 1 - k];
        }
    }

    snapToZero();
}

void SweptCascade::snapToZero() noexcept
{
    // JUCE's filters snap tiny states to zero at the end of every block.
    for (auto* states : { &mS1, &mS2 })
        for (auto& side : *states)
            for (auto& stage : side)
                for (auto& value : stage)
                    value = (value < -1.0e-8f || value > 1.0e-8f) ? value : 0.0f;
}
} // namespace ombrel::dsp
