#pragma once

#include "dsp/BiquadDesign.h"

#include <algorithm>
#include <vector>

namespace ombrel::dsp
{
/**
    A second-order filter over a few channels, in transposed direct form II with the arithmetic of
    JUCE's IIR::Filter (same operations in the same order, states snapped to zero at block end),
    inline and with its state in view, so that a filter known to pass its input unchanged can be
    left out.
*/
class Biquad
{
public:
    /** Sizes and clears the states. Allocates. */
    void prepare (int numChannels) { states.assign ((size_t) std::max (0, numChannels) * 2, 0.0f); }
    void reset() noexcept { std::fill (states.begin(), states.end(), 0.0f); }

    void setCoefficients (const BiquadCoefficients& newCoefficients) noexcept { coefficients = newCoefficients; }
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

    /** True when the output equals the input sample for sample: numerator equals denominator
        (b0 = 1, b1 = a1, b2 = a2) and the states are 0, which such a filter keeps them at. */
    bool passesUnchanged() const noexcept
    {
        return coefficients.b0 == 1.0f && coefficients.b1 == coefficients.a1 && coefficients.b2 == coefficients.a2
               && std::all_of (states.begin(), states.end(), [] (float s) { return s == 0.0f; });
    }

    /** One channel in place (the channel must be below the prepared count). */
    void process (int channel, float* samples, int numSamples) noexcept
    {
        const auto [b0, b1, b2, a1, a2] = coefficients;
        auto* state = states.data() + 2 * (size_t) channel;
        auto lv1 = state[0], lv2 = state[1];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];
            const auto output = (input * b0) + lv1;
            samples[i] = output;
            lv1 = (input * b1) - (output * a1) + lv2;
            lv2 = (input * b2) - (output * a2);
        }

        state[0] = snapToZero (lv1);
        state[1] = snapToZero (lv2);
    }

    int getNumChannels() const noexcept { return (int) states.size() / 2; }

private:
    static float snapToZero (float value) noexcept { return (value < -1.0e-8f || value > 1.0e-8f) ? value : 0.0f; }

    BiquadCoefficients coefficients;
    std::vector<float> states; // lv1, lv2 per channel
};
} // namespace ombrel::dsp
