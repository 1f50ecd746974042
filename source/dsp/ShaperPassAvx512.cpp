// The shaper pass built for AVX-512 (x86-64-v4); the build gives this file its instruction set.
#include "dsp/ShaperPassKernel.h"

namespace ombrel::dsp::transient_shaper
{
bool runShaperPassAvx512 (ShaperPass& pass) noexcept
{
    return runKernel (pass);
}
} // namespace ombrel::dsp::transient_shaper
