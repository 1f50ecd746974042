#pragma once

#include "dsp/PeakFollower.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace ombrel::dsp
{
/**
    JUCE's StateVariableTPTFilter (low-pass or high-pass output) as inline arithmetic: the same
    coefficients and operations in the same order, so the same samples, but without a call and
    a switch per sample. States per channel (or per stage and channel) live here.
*/
class TptFilter
{
public:
    enum class Output { lowpass, highpass };

    /** Sizes and clears the states. Allocates. */
    void prepare (double newSampleRate, int numChannels)
    {
        sampleRate = newSampleRate;
        s1.assign ((size_t) numChannels, 0.0f);
        s2.assign ((size_t) numChannels, 0.0f);
        update();
    }

    void reset() noexcept
    {
        std::fill (s1.begin(), s1.end(), 0.0f);
        std::fill (s2.begin(), s2.end(), 0.0f);
    }

    void setOutput (Output newOutput) noexcept { output = newOutput; }
    Output getOutput() const noexcept { return output; }

    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }

    void setCutoffFrequency (float hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }

    float processSample (int channel, float input) noexcept
    {
        auto& ls1 = s1[(size_t) channel];
        auto& ls2 = s2[(size_t) channel];

        const auto yHP = h * (input - ls1 * (g + R2) - ls2);

        const auto yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;

        const auto yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;

        return output == Output::highpass ? yHP : yLP;
    }

    /** The states of channels 0 and 1 in lanes 0 and 1. */
    struct PairState
    {
        FloatLanes s1, s2;
    };

    PairState getPairState() const noexcept { return { FloatLanes { s1[0], s1[1] }, FloatLanes { s2[0], s2[1] } }; }

    void setPairState (const PairState& state) noexcept
    {
        s1[0] = state.s1[0];
        s1[1] = state.s1[1];
        s2[0] = state.s2[0];
        s2[1] = state.s2[1];
    }

    /** The coefficients alone, as a value: a loop that holds a copy keeps them in registers. */
    struct PairCoefficients
    {
        float g, h, gPlusR2;

        /** Channels 0 and 1 at once, one per lane; the same arithmetic as processSample on each.
            The output is chosen when compiling, by loops that know which one their filter gives. */
        template <Output Chosen>
        FloatLanes process (PairState& state, FloatLanes input) const noexcept
        {

            const auto yHP = h * (input - state.s1 * gPlusR2 - state.s2);

            const auto yBP = yHP * g + state.s1;
            state.s1 = yHP * g + yBP;

            const auto yLP = yBP * g + state.s2;
            state.s2 = yBP * g + yLP;

            if constexpr (Chosen == Output::highpass)
                return yHP;
            else
                return yLP;
        }
    };

    PairCoefficients getPairCoefficients() const noexcept { return { g, h, g + R2 }; }

    /** JUCE's snap of tiny states to zero, which the filters do at the end of every block. */
    void snapToZero() noexcept
    {
        for (auto* states : { &s1, &s2 })
            for (auto& value : *states)
                if (! (value < -1.0e-8f || value > 1.0e-8f))
                    value = 0.0f;
    }

private:
    void update() noexcept
    {
        g = static_cast<float> (std::tan (3.141592653589793 * cutoffFrequency / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    std::vector<float> s1, s2;
    double sampleRate = 44100.0;
    Output output = Output::lowpass;
    float cutoffFrequency = 1000.0f, resonance = 0.70710678f;
};
} // namespace ombrel::dsp
