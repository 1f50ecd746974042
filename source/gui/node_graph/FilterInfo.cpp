/*
 * Turns one node's settings into normalised biquad coefficients, using the same design call as the
 * side-chain equaliser, and reports the resulting magnitude in dB at any frequency. Call update()
 * after changing the fields; magnitudeDb reads only the stored coefficients and the sample rate.
 */
#include "gui/node_graph/FilterInfo.h"

#include "dsp/BiquadDesign.h"

#include <cmath>

namespace ombrel::node_graph::gui
{
namespace
{
    constexpr double lowestDb = -200.0;
} // namespace

void FilterInfo::update()
{
    a0 = 1.0;

    // The negated test also catches NaN, which fails every comparison. A zero, negative or
    // non-finite rate leaves b0 = 1 and all other coefficients at 0, which is 0 dB at every
    // frequency.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
    {
        // No sample rate yet: nothing sensible to draw but a flat line.
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
        return;
    }

    const auto rate = static_cast<float> (sampleRate);
    // A frequency above the design limit for this rate is drawn as if it were at the limit.
    const auto designFrequency = std::fmin (static_cast<float> (frequency), dsp::biquad_design::highestDesignFrequency (rate));
    const auto design = dsp::biquad_design::nodeFilter (type, designFrequency, static_cast<float> (quality),
                                                        static_cast<float> (gain), rate);
    b0 = design.b0;
    b1 = design.b1;
    b2 = design.b2;
    a1 = design.a1;
    a2 = design.a2;
}

double FilterInfo::magnitudeDb (double frequencyHz) const noexcept
{
    if (! (sampleRate > 0.0))
        return 0.0;

    const auto w = frequencyHz * juce::MathConstants<double>::twoPi / sampleRate;
    const auto c1 = std::cos (w);
    const auto c2 = std::cos (2.0 * w);

    // |H(e^jw)|^2 of the normalised biquad, written with cos w and cos 2w only.
    const auto numerator = b0 * b0 + b1 * b1 + b2 * b2 + 2.0 * (b0 * b2 * c2 + b1 * (b0 + b2) * c1);
    const auto denominator = 1.0 + a1 * a1 + a2 * a2 + 2.0 * (a2 * c2 + a1 * (1.0 + a2) * c1);

    // A zero or NaN power ratio would break log10, so those points are floored at -200 dB. For
    // example, a ratio of 0.01 gives -20 dB.
    if (! (numerator > 0.0) || ! (denominator > 0.0))
        return lowestDb;

    const auto db = 10.0 * std::log10 (numerator / denominator);
    return std::isfinite (db) ? std::fmax (db, lowestDb) : lowestDb;
}
} // namespace ombrel::node_graph::gui
