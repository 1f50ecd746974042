#pragma once

#include <cmath>
#include <cstdint>

namespace ombrel::dsp
{
/** Four floats in one SIMD register; the followers and curves below work on it lane by lane
    with the same operations as on a float, so a channel per lane gives the same samples. */
using FloatLanes = float __attribute__ ((vector_size (16)));

namespace lanes
{
    inline float magnitude (float x) noexcept { return std::abs (x); }
    inline FloatLanes magnitude (FloatLanes x) noexcept
    {
        using Bits = std::uint32_t __attribute__ ((vector_size (16)));
        return (FloatLanes) ((Bits) x & 0x7fffffffu);
    }

    // std::min, std::max and std::clamp as they are written, for floats and lanes alike.
    template <typename T> T minimum (T a, T b) noexcept { return b < a ? b : a; }
    template <typename T> T maximum (T a, T b) noexcept { return a < b ? b : a; }
    template <typename T> T clamp (T v, T low, T high) noexcept { return v < low ? low : (high < v ? high : v); }

    inline float splat (float value, float) noexcept { return value; }
    inline FloatLanes splat (float value, FloatLanes) noexcept { return FloatLanes {} + value; }
} // namespace lanes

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

    float getAttackCoefficient() const noexcept { return attack; }
    float getReleaseCoefficient() const noexcept { return release; }

    /** One sample of the magnitude of input; state is updated and returned. Works on a float
        or on FloatLanes (one independent follower per lane). */
    template <typename T>
    T process (T& state, T input) const noexcept
    {
        input = lanes::magnitude (input);
        const T coefficient = input > state ? lanes::splat (attack, input) : lanes::splat (release, input);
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
