#include "dsp/RmsAverager.h"

#include <algorithm>
#include <cmath>

namespace ombrel::dsp
{
void RmsAverager::prepare (int numSamples)
{
    length = std::max (1, numSamples);
    ring.assign ((size_t) length, 0.0f);
    scale = 1.0 / (double) length;
    reset();
}

void RmsAverager::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    sum = 0.0;
    lapTotal = 0.0;
    writeIndex = 0;
}

void RmsAverager::process (const float* input, float* output, int numSamples) noexcept
{
    if (length <= 0)
    {
        std::fill (output, output + numSamples, 0.0f);
        return;
    }

    auto* values = ring.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = std::abs (input[i]);
        auto& slot = values[writeIndex];
        sum += ((double) x - (double) slot) * scale;
        slot = x;
        lapTotal += (double) x;

        if (++writeIndex == length)
        {
            // A lap is complete: the ring now holds exactly this lap's values.
            writeIndex = 0;
            sum = lapTotal * scale;
            lapTotal = 0.0;
        }

        output[i] = (float) std::max (sum, 0.0);
    }
}
} // namespace ombrel::dsp
