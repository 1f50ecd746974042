/*
 * Sizes, clears and runs the moving average: process copies the running values into a Cursor,
 * steps it once per sample and writes them back with finish, so the loop keeps them in registers.
 */
#include "dsp/RmsAverager.h"

#include <algorithm>
#include <cmath>

namespace ombrel::dsp
{
void RmsAverager::prepare (int numSamples)
{
    length = std::max (1, numSamples);
    ring.assign ((size_t) length, 0.0f);
    // Each sample changes the sum by its change times scale; with length 4, a new 1 over an old 0
    // adds 0.25.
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

    auto cursor = start();
    for (int i = 0; i < numSamples; ++i)
        output[i] = cursor.step (input[i]);
    finish (cursor);
}
} // namespace ombrel::dsp
