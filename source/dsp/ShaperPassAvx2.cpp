// The shaper pass built for AVX2 and fused multiply-add (x86-64-v3); the build gives this file its instruction set.
#include "dsp/ShaperPassKernel.h"

namespace ombrel::dsp::transient_shaper
{
bool runShaperPassAvx2 (ShaperPass& pass) noexcept
{
    return runKernel (pass);
}
} // namespace ombrel::dsp::transient_shaper
