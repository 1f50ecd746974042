#pragma once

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

private:
    std::vector<float> ring;
    double sum = 0.0;
    double lapTotal = 0.0; // the magnitudes written in this lap so far, in ring order
    double scale = 1.0;
    int writeIndex = 0;
    int length = 0;
};
} // namespace ombrel::dsp
