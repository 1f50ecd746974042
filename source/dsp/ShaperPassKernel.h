#pragma once

// The shaper pass itself, included by one source file per instruction set, each built with its
// own target flags. Everything here has internal linkage and includes nothing that defines
// inline functions with external linkage: a copy built for AVX-512 must never be the one the
// linker picks for code that runs on any CPU.

#include "dsp/ShaperPass.h"

#if defined(__SSE2__)
 #include <immintrin.h>
#endif

namespace ombrel::dsp::transient_shaper
{
namespace
{
    using Lanes = double __attribute__ ((vector_size (32)));
    using Floats = float __attribute__ ((vector_size (16)));
    using FloatBits = unsigned int __attribute__ ((vector_size (16)));

    constexpr float slowEnvelopeGuard = 1.0e-7f; // as EnvelopesRatio::slowEnvelopeGuard

    /** a x + s of one allpass section. */
    [[gnu::always_inline]] inline Lanes sectionOutput (Lanes a, Lanes x, Lanes s) noexcept
    {
#if defined(__FMA__)
        return (Lanes) _mm256_fmadd_pd ((__m256d) a, (__m256d) x, (__m256d) s);
#else
        return a * x + s;
#endif
    }

    /** x - a y, the section's next state. */
    [[gnu::always_inline]] inline Lanes sectionState (Lanes a, Lanes x, Lanes y) noexcept
    {
#if defined(__FMA__)
        return (Lanes) _mm256_fnmadd_pd ((__m256d) a, (__m256d) y, (__m256d) x);
#else
        return x - a * y;
#endif
    }

    /** The envelope of each channel: the magnitude of chain A's and chain B's outputs, from their
        squares, rounded to float. Both channels in one register where SSE2 is there. */
    [[gnu::always_inline]] inline Floats magnitudes (Lanes squares) noexcept
    {
#if defined(__SSE2__)
        using Lanes2 = double __attribute__ ((vector_size (16)));
        const auto sums = Lanes2 { squares[0], squares[1] } + Lanes2 { squares[2], squares[3] };
        return (Floats) _mm_cvtpd_ps (_mm_sqrt_pd ((__m128d) sums));
#else
        return Floats { (float) __builtin_sqrt (squares[0] + squares[2]), (float) __builtin_sqrt (squares[1] + squares[3]), 0.0f, 0.0f };
#endif
    }

    [[gnu::always_inline]] inline Floats splat (float value) noexcept { return Floats {} + value; }

    // std::min, std::max and std::clamp as they are written, lane by lane.
    [[gnu::always_inline]] inline Floats minimum (Floats a, Floats b) noexcept { return b < a ? b : a; }
    [[gnu::always_inline]] inline Floats maximum (Floats a, Floats b) noexcept { return a < b ? b : a; }
    [[gnu::always_inline]] inline Floats clamp (Floats v, Floats low, Floats high) noexcept { return v < low ? low : (high < v ? high : v); }

    /** The peak follower (PeakFollower::process) with a channel per lane. */
    struct FollowerLanes
    {
        Floats state, attack, release;

        explicit FollowerLanes (const ShaperPass::Follower& f) noexcept
            : state { f.state[0], f.state[1], 0.0f, 0.0f }, attack (splat (f.attack)), release (splat (f.release))
        {
        }

        [[gnu::always_inline]] Floats process (Floats input) noexcept
        {
            input = (Floats) ((FloatBits) input & 0x7fffffffu);
            const Floats coefficient = input > state ? attack : release;
            state = input + coefficient * (state - input);
            return state;
        }

        void storeTo (ShaperPass::Follower& f) const noexcept
        {
            f.state[0] = state[0];
            f.state[1] = state[1];
        }
    };

    /** What the per-sample loop carries. Each sample's work is a long chain: network, envelope,
        slow follower and ratio, then the onset, duration and speed followers. Left as one chain
        per sample, the processor can hold too few samples in flight to overlap them, so the
        chain is cut into stages that run for samples some way behind one another: within a
        step, each stage takes a value that an earlier step made and waits only on its own
        follower's last state. Each follower still sees its samples in order with the same
        arithmetic, so the results are those of the plain chain. */
    template <ShaperPass::Output Mode, bool CurveWritten>
    struct Carried
    {
        static constexpr bool followCurve = Mode == ShaperPass::Output::fullCurve;
        // Without a written curve, an onset curve's last stage has nothing left to do.
        static constexpr bool finalStage = CurveWritten || followCurve;
        // How many samples each stage runs behind the envelope (found by measuring).
        static constexpr int ratioLag = 2, onsetLag = 4, durationLag = 6, speedLag = 8;
        static constexpr int lastLag = Mode == ShaperPass::Output::ratio ? 0 : (followCurve ? speedLag : (finalStage ? durationLag : onsetLag));
        static constexpr int ringSize = 16; // a power of two above lastLag

        explicit Carried (const ShaperPass& p) noexcept
            : pass (p), slow (p.slow), onset (p.onset), duration (p.duration), speed (p.speed)
        {
        }

        /** Runs the stages still owed and leaves the states in the pass. */
        void finishBlock (ShaperPass& p) noexcept
        {
            for (int i = pass.numSamples; i < pass.numSamples + lastLag; ++i)
                laterStages<true> (i);

            slow.storeTo (p.slow);
            onset.storeTo (p.onset);
            duration.storeTo (p.duration);
            speed.storeTo (p.speed);
        }

        /** The cascades' input for sample i: both channels, twice. */
        [[gnu::always_inline]] Lanes input (int i) const noexcept
        {
            // A non-finite sample would stay in the allpass states for good.
            const auto l = __builtin_isfinite (pass.left[i]) ? (double) pass.left[i] : 0.0;
            const auto r = __builtin_isfinite (pass.right[i]) ? (double) pass.right[i] : 0.0;
            return Lanes { l, r, l, r };
        }

        /** Everything after the cascades for sample i. Guarded: some stages' samples may lie
            outside the block (the first steps); otherwise all are known to lie within it. */
        template <bool Guarded>
        [[gnu::always_inline]] void finish (int i, Lanes value) noexcept
        {
            const auto envelope = magnitudes (value * value);

            if constexpr (Mode == ShaperPass::Output::ratio)
            {
                const auto ratio = envelope * (1.0f / (slow.process (envelope) + slowEnvelopeGuard));
                pass.leftEnvelope[i] = envelope[0];
                pass.rightEnvelope[i] = envelope[1];
                pass.leftOutput[i] = ratio[0];
                pass.rightOutput[i] = ratio[1];
            }
            else
            {
                envelopes[slot (i)] = envelope;
                laterStages<Guarded> (i);
            }
        }

        [[gnu::always_inline]] static int slot (int i) noexcept { return i & (ringSize - 1); }

        /** The stages after the envelope made for sample i, each for its own earlier sample. */
        template <bool Guarded>
        [[gnu::always_inline]] void laterStages (int i) noexcept
        {
            const auto n = pass.numSamples;
            const auto within = [n] (int k) __attribute__ ((always_inline)) { return ! Guarded || (k >= 0 && k < n); };
            const auto zero = splat (0.0f);

            if constexpr (finalStage)
            {
                if (const auto k = i - lastLag; within (k))
                {
                    if constexpr (CurveWritten)
                    {
                        const auto onsetValue = onsets[slot (k)];
                        auto result = pass.fat[k] * onsetValue;
                        if constexpr (followCurve)
                            result = result + pass.punch[k] * speed.process (follows[slot (k)]);
                        pass.leftOutput[k] = result[0];
                        pass.rightOutput[k] = result[1];
                    }
                    else
                    {
                        speed.process (follows[slot (k)]);
                    }
                }
            }

            if constexpr (followCurve)
            {
                if (const auto k = i - durationLag; within (k))
                {
                    // Follow curve: a held copy of the onset, capped, minus the onset itself.
                    const auto onsetValue = onsets[slot (k)];
                    auto held = duration.process (pass.followCeiling * onsetValue);
                    held = minimum (10.0f * held, splat (pass.followCeiling));
                    follows[slot (k)] = maximum (held - onsetValue, zero) * pass.followNormaliser;
                }
            }

            if (const auto k = i - onsetLag; within (k))
            {
                // Onset curve: how far the scaled ratio rises above the sensitivity.
                onsets[slot (k)] = onset.process (clamp (scaleds[slot (k)] - pass.threshold, zero, splat (1.0f)));
            }

            if (const auto k = i - ratioLag; within (k))
            {
                const auto envelope = envelopes[slot (k)];
                const auto ratio = envelope * (1.0f / (slow.process (envelope) + slowEnvelopeGuard));
                scaleds[slot (k)] = maximum ((ratio - pass.ratioOffset) * pass.ratioScale, zero);
            }
        }

        const ShaperPass pass;
        FollowerLanes slow, onset, duration, speed;
        Floats envelopes[ringSize], scaleds[ringSize], onsets[ringSize], follows[ringSize];
    };

    /** A cascade of fixed length, run as a wavefront: at step t section k takes sample t - k, the
        output its predecessor gave one step earlier. The sections of one step are independent, so
        they run side by side instead of one after another; each section still sees its samples in
        order with the same arithmetic, so the outputs are those of the plain cascade. Coefficients,
        states and the values in flight stay in registers for the block. */
    template <int Sections, ShaperPass::Output Mode, bool CurveWritten>
    void runFixed (ShaperPass& pass) noexcept
    {
        using Run = Carried<Mode, CurveWritten>;
        Run carried (pass);
        const auto n = pass.numSamples;
        constexpr auto size = (decltype (sizeof 0)) Sections;
        Lanes a[size], s[size], v[size] {};
        for (int k = 0; k < Sections; ++k)
        {
            a[k] = Lanes { pass.coefficients[4 * k], pass.coefficients[4 * k + 1], pass.coefficients[4 * k + 2], pass.coefficients[4 * k + 3] };
            s[k] = Lanes { pass.states[4 * k], pass.states[4 * k + 1], pass.states[4 * k + 2], pass.states[4 * k + 3] };
        }

        // Last section first, so that each reads what its predecessor gave at the previous step.
        const auto section = [&] (int k, int t) __attribute__ ((always_inline))
        {
            const auto x = k == 0 ? carried.input (t) : v[k - 1];
            const auto y = sectionOutput (a[k], x, s[k]);
            s[k] = sectionState (a[k], x, y);
            v[k] = y;
        };
        const auto edgeStep = [&] (int t) __attribute__ ((always_inline))
        {
            for (int k = Sections - 1; k >= 0; --k)
                if (t - k >= 0 && t - k < n)
                    section (k, t);
            if (t - (Sections - 1) >= 0 && t - (Sections - 1) < n)
                carried.template finish<true> (t - (Sections - 1), v[Sections - 1]);
        };

        const auto lastStep = n + Sections - 1;
        int t = 0;
        for (; t < (Sections - 1 < lastStep ? Sections - 1 : lastStep); ++t)
            edgeStep (t);

        // The first steps' later stages may still fall before the block's start.
        for (; t < n && t < Sections - 1 + Run::lastLag; ++t)
        {
#pragma GCC unroll 32
            for (int k = Sections - 1; k >= 0; --k)
                section (k, t);
            carried.template finish<true> (t - (Sections - 1), v[Sections - 1]);
        }

        for (; t < n; ++t)
        {
#pragma GCC unroll 32
            for (int k = Sections - 1; k >= 0; --k)
                section (k, t);
            carried.template finish<false> (t - (Sections - 1), v[Sections - 1]);
        }

        for (; t < lastStep; ++t)
            edgeStep (t);

        for (int k = 0; k < Sections; ++k)
            for (int lane = 0; lane < 4; ++lane)
                pass.states[4 * k + lane] = s[k][lane];
        carried.finishBlock (pass);
    }

    template <ShaperPass::Output Mode, bool CurveWritten>
    void runAnyLength (ShaperPass& pass) noexcept
    {
        Carried<Mode, CurveWritten> carried (pass);
        for (int i = 0; i < pass.numSamples; ++i)
        {
            auto value = carried.input (i);
            for (int k = 0; k < pass.numSections; ++k)
            {
                const Lanes a { pass.coefficients[4 * k], pass.coefficients[4 * k + 1], pass.coefficients[4 * k + 2], pass.coefficients[4 * k + 3] };
                const Lanes s { pass.states[4 * k], pass.states[4 * k + 1], pass.states[4 * k + 2], pass.states[4 * k + 3] };
                const auto output = sectionOutput (a, value, s);
                const auto state = sectionState (a, value, output);
                for (int lane = 0; lane < 4; ++lane)
                    pass.states[4 * k + lane] = state[lane];
                value = output;
            }
            carried.template finish<true> (i, value);
        }
        carried.finishBlock (pass);
    }

    template <ShaperPass::Output Mode, bool CurveWritten = true>
    void runMode (ShaperPass& pass) noexcept
    {
        switch (pass.numSections)
        {
            case 6:  runFixed<6, Mode, CurveWritten> (pass); break;
            case 7:  runFixed<7, Mode, CurveWritten> (pass); break;
            case 8:  runFixed<8, Mode, CurveWritten> (pass); break;
            case 9:  runFixed<9, Mode, CurveWritten> (pass); break;
            case 10: runFixed<10, Mode, CurveWritten> (pass); break;
            default: runAnyLength<Mode, CurveWritten> (pass); break;
        }
    }

    template <ShaperPass::Output Mode>
    void runCurve (ShaperPass& pass) noexcept
    {
        if (pass.curveWritten)
            runMode<Mode, true> (pass);
        else
            runMode<Mode, false> (pass);
    }

    bool runKernel (ShaperPass& pass) noexcept
    {
        if (pass.numSections <= 0 || pass.numSections > maxShaperPassSections)
            return false;

        if (pass.numSamples <= 0)
            return true;

        switch (pass.output)
        {
            case ShaperPass::Output::ratio:      runMode<ShaperPass::Output::ratio> (pass); break;
            case ShaperPass::Output::onsetCurve: runCurve<ShaperPass::Output::onsetCurve> (pass); break;
            case ShaperPass::Output::fullCurve:  runCurve<ShaperPass::Output::fullCurve> (pass); break;
        }

#if defined(__AVX__)
        // The rest of the plug-in is built for the baseline instruction set. Wide registers left
        // with their upper halves in use make every one of its vector instructions wait on them
        // (seen as a tenfold slower block), and the compiler does not always clear them on return.
        _mm256_zeroupper();
#endif
        return true;
    }
} // namespace
} // namespace ombrel::dsp::transient_shaper
