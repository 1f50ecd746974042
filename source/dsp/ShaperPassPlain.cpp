// The shaper pass for any CPU (no instruction set beyond the build's baseline).
#include "dsp/ShaperPassKernel.h"

namespace ombrel::dsp::transient_shaper
{
bool runShaperPassPlain (ShaperPass& pass) noexcept
{
    return runKernel (pass);
}
} // namespace ombrel::dsp::transient_shaper
