/*
 * Picks the build of the shaper pass that this CPU can run and dispatches to it. The choice is
 * made once at load: AVX-512 is tried first, then AVX2, then the plain build, which always runs.
 */
#include "dsp/ShaperPass.h"

#include <initializer_list>

namespace ombrel::dsp::transient_shaper
{
namespace
{
    bool cpuRuns (ShaperPassVariant variant) noexcept
    {
#if SORVANTA_X86_SHAPER_PASSES
        // Needed before the feature checks, since this may run during static initialisation.
        __builtin_cpu_init();
        switch (variant)
        {
            case ShaperPassVariant::plain:  return true;
            case ShaperPassVariant::avx2:   return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
            // The AVX-512 build also uses AVX2 and fused multiply-add, so every one of these
            // features is required.
            case ShaperPassVariant::avx512: return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                                                   && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw")
                                                   && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        }
        return false;
#else
        return variant == ShaperPassVariant::plain;
#endif
    }

    ShaperPassVariant bestVariant() noexcept
    {
        for (auto variant : { ShaperPassVariant::avx512, ShaperPassVariant::avx2 })
            if (cpuRuns (variant))
                return variant;
        return ShaperPassVariant::plain;
    }

    // Chosen while the library loads, so the audio thread never waits on a first-use guard.
    const ShaperPassVariant chosenVariant = bestVariant();
} // namespace

ShaperPassVariant chosenShaperPassVariant() noexcept { return chosenVariant; }

bool canRun (ShaperPassVariant variant) noexcept { return cpuRuns (variant); }

bool runShaperPass (ShaperPass& pass) noexcept
{
    switch (pass.variant)
    {
#if SORVANTA_X86_SHAPER_PASSES
        case ShaperPassVariant::avx512: return runShaperPassAvx512 (pass);
        case ShaperPassVariant::avx2:   return runShaperPassAvx2 (pass);
#else
        // Without the x86 builds, these variants fall through to the plain pass.
        case ShaperPassVariant::avx512:
        case ShaperPassVariant::avx2:
#endif
        case ShaperPassVariant::plain:  break;
    }
    return runShaperPassPlain (pass);
}
} // namespace ombrel::dsp::transient_shaper
