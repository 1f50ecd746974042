#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace ombrel::dsp
{
/**
    Moving average of a signal's magnitude over the last N samples (a running sum over a ring).

    The sum is rebuilt from the ring once per lap, so rounding in the running updates cannot
    pile up: after N samples of digital silence the average is exactly 0. The rebuilt total is
    gathered as the lap is written (the ring is filled from slot 0 to N - 1, so these are the
    ring's values added in ring order), which spares a serial pass over the ring.
*/
class RmsAverager
{
public:
    RmsAverager() = default;
    virtual ~RmsAverager() = default;

    /** Sizes the ring to numSamples (at least 1), zeroed, and clears the sum. Allocates. */
    void prepare (int numSamples);

    /** Empties the ring and the sum. */
    void reset() noexcept;

    /** Feeds |input[i]| and writes the mean magnitude of the last N samples to output[i].
        input and output may be the same array. */
    void process (const float* input, float* output, int numSamples) noexcept;

    int getLength() const noexcept { return length; }

    /** The running values as a value, for a caller's own per-sample loop: held in a local, they
        stay in registers. step() is process() for one sample; hand the cursor back with
        finish() after the loop. Only for a prepared averager (length at least 1). */
    struct Cursor
    {
        float* ring;
        double sum, lapTotal, scale;
        int writeIndex, length;

        float step (float input) noexcept
        {
            const auto x = std::abs (input);
            auto& slot = ring[writeIndex];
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

            return (float) std::max (sum, 0.0);
        }
    };

    Cursor start() noexcept { return { ring.data(), sum, lapTotal, scale, writeIndex, length }; }

    void finish (const Cursor& cursor) noexcept
    {
        sum = cursor.sum;
        lapTotal = cursor.lapTotal;
        writeIndex = cursor.writeIndex;
    }

private:
    std::vector<float> ring;
    double sum = 0.0;
    double lapTotal = 0.0; // the magnitudes written in this lap so far, in ring order
    double scale = 1.0;
    int writeIndex = 0;
    int length = 0;
};
} // namespace ombrel::dsp
