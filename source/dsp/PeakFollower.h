#pragma once

#include <cmath>

namespace ombrel::dsp
{
/**
    JUCE's peak BallisticsFilter as plain inline arithmetic: the same coefficients and the same
    operations in the same order, so it gives the same samples, without a call and a bounds
    check per sample. The state lives with the caller (one float per channel).
*/
class PeakFollower
{
public:
    PeakFollower() noexcept
    {
        setAttackTime (attackMs);
        setReleaseTime (releaseMs);
    }

    void prepare (double sampleRate) noexcept
    {
        expFactor = -2.0 * 3.141592653589793 * 1000.0 / sampleRate;
        setAttackTime (attackMs);
        setReleaseTime (releaseMs);
    }

    void setAttackTime (float milliseconds) noexcept
    {
        attackMs = milliseconds;
        attack = coefficientFor (milliseconds);
    }

    void setReleaseTime (float milliseconds) noexcept
    {
        releaseMs = milliseconds;
        release = coefficientFor (milliseconds);
    }

    /** One sample of the magnitude of input; state is updated and returned. */
    float process (float& state, float input) const noexcept
    {
        input = std::abs (input);
        const auto coefficient = input > state ? attack : release;
        state = input + coefficient * (state - input);
        return state;
    }

private:
    float coefficientFor (float milliseconds) const noexcept
    {
        return milliseconds < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / milliseconds);
    }

    double expFactor = -0.142; // JUCE's value before preparation
    float attackMs = 1.0f, releaseMs = 100.0f;
    float attack = 0.0f, release = 0.0f;
};
} // namespace ombrel::dsp
