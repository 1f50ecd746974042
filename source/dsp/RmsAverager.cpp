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

    // Runs up to the end of the ring, where a lap completes, so the loop itself has no branch.
    for (int i = 0; i < numSamples;)
    {
        const auto run = std::min (numSamples - i, length - writeIndex);
        auto* slots = values + writeIndex;
        auto runningSum = sum, runningLap = lapTotal;

        for (int k = 0; k < run; ++k)
        {
            const auto x = std::abs (input[i + k]);
            runningSum += ((double) x - (double) slots[k]) * scale;
            slots[k] = x;
            runningLap += (double) x;
            output[i + k] = (float) std::max (runningSum, 0.0);
        }

        sum = runningSum;
        lapTotal = runningLap;
        writeIndex += run;
        i += run;

        if (writeIndex == length)
        {
            // A lap is complete: the ring now holds exactly this lap's values, and the sample
            // that completed it reports their total.
            writeIndex = 0;
            sum = lapTotal * scale;
            lapTotal = 0.0;
            output[i - 1] = (float) std::max (sum, 0.0);
        }
    }
}
} // namespace ombrel::dsp
