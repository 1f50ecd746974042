#pragma once

namespace ombrel::dsp::transient_shaper
{
/** The code a pass can run on; each gives the samples of the plain one (see ShaperPass). */
enum class ShaperPassVariant
{
    plain,
    avx2,  ///< AVX2 with fused multiply-add
    avx512 ///< AVX-512: the whole network stays in registers
};

/** The best variant this CPU runs, chosen once when the library loads. */
ShaperPassVariant chosenShaperPassVariant() noexcept;

/**
    One pass of a transient shaper over a channel pair: the 90-degree network, the envelope, its
    ratio to the slow follower and, for a curve, the scaled ratio and the curve's followers, all
    per sample in one loop. The network's sections run as a wavefront, so they do not wait on one
    another, and the stages after the envelope (ratio, onset, duration, speed and the curve) each
    run a few samples behind the one before, so the followers' chains overlap one another and
    the network's arithmetic instead of waiting for it.

    The pass reads its inputs and settings from here and leaves every state it carries on here.
    The arithmetic is that of EnvelopesRatio::process, FilteringSection::process and the
    shaper's curve, operation for operation. On CPUs with fused multiply-add the network's
    double-precision sections use it; that changes the network's sums in their last bit, far
    below what reaches the float envelope.
*/
struct ShaperPass
{
    enum class Output
    {
        ratio,      ///< envelope and envelope ratio per channel
        onsetCurve, ///< the curve with the onset part only (fat x onset)
        fullCurve   ///< fat x onset + punch x follow
    };

    /** A peak follower's coefficients and its state per channel. */
    struct Follower
    {
        float attack = 0.0f, release = 0.0f;
        float state[2] {};
    };

    Output output = Output::ratio;
    ShaperPassVariant variant = chosenShaperPassVariant();

    const float* left = nullptr;
    const float* right = nullptr;
    int numSamples = 0;

    /** Per section four lanes: {chain A left, chain A right, chain B left, chain B right}. The
        shorter chain is padded with sections of coefficient 1 and state 0, which pass their
        input unchanged. States are updated. */
    int numSections = 0;
    const double* coefficients = nullptr;
    double* states = nullptr;

    Follower slow;

    // Output::ratio: the envelopes and the ratios.
    float* leftEnvelope = nullptr;
    float* rightEnvelope = nullptr;

    // The curves: the scaled ratio max ((r - offset) x scale, 0) goes through the followers.
    float ratioOffset = 0.0f, ratioScale = 0.0f;
    float threshold = 0.0f, followCeiling = 0.0f, followNormaliser = 0.0f;
    Follower onset, duration, speed;
    const float* fat = nullptr;   ///< gain on the onset curve per sample, in dB
    const float* punch = nullptr; ///< gain on the follow curve per sample, in dB (fullCurve)

    /** For a curve: false when nobody reads it (both gains rest at 0 dB, so it is 0 dB whatever
        the analysis finds). Every state still moves on as when it is written. */
    bool curveWritten = true;

    /** The ratio (Output::ratio) or the curve in dB, per channel. */
    float* leftOutput = nullptr;
    float* rightOutput = nullptr;
};

bool canRun (ShaperPassVariant variant) noexcept;

/** Runs the pass on its variant, which this CPU must be able to run. More sections than
    maxShaperPassSections are not supported: returns false, with nothing run. */
bool runShaperPass (ShaperPass& pass) noexcept;

constexpr int maxShaperPassSections = 32;

// One per variant, built with that variant's instruction set.
bool runShaperPassPlain (ShaperPass& pass) noexcept;
bool runShaperPassAvx2 (ShaperPass& pass) noexcept;
bool runShaperPassAvx512 (ShaperPass& pass) noexcept;
} // namespace ombrel::dsp::transient_shaper
