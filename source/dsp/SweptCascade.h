#pragma once

#include <array>
#include <vector>

namespace ombrel::dsp
{
/** The debleeder's swept filters for up to two channels: a low-pass side and a high-pass side,
    each a cascade of up to four state-variable stages (JUCE's StateVariableTPTFilter arithmetic,
    resonance 1/sqrt 2) whose cutoff moves every sample. The high-pass side filters what the
    low-pass side gives.

    A block runs in two passes. The first tunes every sample of the block: a side's cutoff for
    exponent e is base * exp (e * logRange), at most 0.49 of the rate, and the tangents are
    taken several samples at a time. The second runs the stages as a wavefront, so
    that they do not wait on each other. An exponent equal to the previous sample's keeps the
    coefficients it had, which saves the tangents while the gate rests.

    Allocates only in prepare(). */
class SweptCascade
{
public:
    enum Side
    {
        lowpass,
        highpass
    };

    static constexpr int maximumStages = 4;

    /** Above this fraction of the sample rate a filter's tangent warps past the Nyquist limit. */
    static constexpr double highestCutoffRatio = 0.49;

    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears the filter states; the tuning is kept. */
    void resetStates() noexcept;

    /** Forgets the last tuning of both sides, so that the next sample tunes them again. */
    void forgetTuning() noexcept;

    /** Sets a side's sweep and forgets its last tuning. */
    void setSweep (Side side, float base, float logRange) noexcept;

    /** Filters numSamples (at most the prepared block size) of numChannels (1 or 2) channels
        in place. A side runs with its exponents (one per sample, 0..1) and stage count; a null
        exponent array leaves the side out. The states of the stages a count leaves out are kept
        as they are. At the end, tiny states snap to zero. */
    void process (float* const* channels, int numChannels, int numSamples,
                  const float* lowpassExponents, int lowpassStages,
                  const float* highpassExponents, int highpassStages) noexcept;

    /** Room before and after each block of coefficients, which the wavefront reads for the
        stages that have no sample at the block's edges. */
    static constexpr int coefficientPadding = 8;

private:
    /** A side's tuning: the sweep, the last exponent and its coefficients, and the coefficients
        of every sample of the block (after coefficientPadding values). */
    struct SideTuning
    {
        float base = 20000.0f, logRange = 0.0f;
        float exponent = -1.0f;
        float g = 0.0f, h = 1.0f, gPlusR2 = 0.0f;
        std::vector<float> gs, hs, gPlusR2s;
    };

    void tune (SideTuning& side, const float* exponents, int numSamples) noexcept;
    void snapToZero() noexcept;

    std::array<SideTuning, 2> mSides;

    // [side][stage][channel]
    using States = std::array<std::array<std::array<float, 2>, maximumStages>, 2>;
    States mS1 {}, mS2 {};

    std::vector<float> mExponentials;
    std::vector<double> mTangents;
    double mSampleRate = 44100.0;
    float mHighestCutoff = 21609.0f;
    int mMaximumBlockSize = 0;
    bool mWideVectorMath = false;
};
} // namespace ombrel::dsp
