/*
 * Turns frequency, Q, gain in dB and sample rate into second-order coefficients with a0 divided
 * out, in the order b0, b1, b2, a1, a2 that Biquad::process unpacks. nodeFilter picks the design
 * for a node's filter type. The Butterworth low and high passes ignore Q and gain. The two shelves
 * share their amplitude and slope terms through shelfTerms.
 */
#include "dsp/BiquadDesign.h"

#include "gui/node_graph/NodeGraphParameters.h"

#include <cmath>

namespace ombrel::dsp::biquad_design
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float sqrt2 = juce::MathConstants<float>::sqrt2;

    // Biquad's recursion has no a0 term, so every design divides by it here.
    BiquadCoefficients normalise (float b0, float b1, float b2, float a0, float a1, float a2) noexcept
    {
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    // Shelf amplitude A = 10^(g/40) and the shelves' slope term sin w0 * sqrt A / Q.
    struct ShelfTerms
    {
        float A, cosW0, beta;
    };

    ShelfTerms shelfTerms (float frequency, float quality, float gainDb, float sampleRate) noexcept
    {
        // For example, +6 dB gives A = 10^0.15 ≈ 1.413, and 1 kHz at 48 kHz gives w0 ≈ 0.131.
        const auto A = std::pow (10.0f, gainDb / 40.0f);
        const auto w0 = 2.0f * pi * frequency / sampleRate;
        return { A, std::cos (w0), std::sin (w0) * std::sqrt (A) / quality };
    }
} // namespace

float highestDesignFrequency (float sampleRate) noexcept
{
    // At 48 kHz this is 23520 Hz. The Butterworth designs take tan(pi f / fs), which grows without
    // bound as f nears fs / 2.
    return 0.49f * sampleRate;
}

BiquadCoefficients butterworthLowPass (float frequency, float sampleRate) noexcept
{
    // n is the prewarped cotangent. At f = fs / 4, n = 1 and c = 1 / (2 + √2) ≈ 0.293, giving b =
    // {0.293, 0.586, 0.293}, a1 = 0 and a2 ≈ 0.172.
    const auto n = 1.0f / std::tan (pi * frequency / sampleRate);
    const auto nSquared = n * n;
    const auto c = 1.0f / (1.0f + sqrt2 * n + nSquared);
    return { c, 2.0f * c, c, 2.0f * c * (1.0f - nSquared), c * (1.0f - sqrt2 * n + nSquared) };
}

BiquadCoefficients butterworthHighPass (float frequency, float sampleRate) noexcept
{
    // This uses tan rather than its inverse. With b1 = -2c the numerator sums to zero, so the gain
    // at DC is 0.
    const auto n = std::tan (pi * frequency / sampleRate);
    const auto nSquared = n * n;
    const auto c = 1.0f / (1.0f + sqrt2 * n + nSquared);
    return { c, -2.0f * c, c, 2.0f * c * (nSquared - 1.0f), c * (1.0f - sqrt2 * n + nSquared) };
}

BiquadCoefficients lowShelf (float frequency, float quality, float gainDb, float sampleRate) noexcept
{
    const auto [A, cosW0, beta] = shelfTerms (frequency, quality, gainDb, sampleRate);
    const auto aPlus = A + 1.0f, aMinus = A - 1.0f;

    return normalise (A * (aPlus - aMinus * cosW0 + beta),
                      2.0f * A * (aMinus - aPlus * cosW0),
                      A * (aPlus - aMinus * cosW0 - beta),
                      aPlus + aMinus * cosW0 + beta,
                      -2.0f * (aMinus + aPlus * cosW0),
                      aPlus + aMinus * cosW0 - beta);
}

BiquadCoefficients peak (float frequency, float quality, float gainDb, float sampleRate) noexcept
{
    // At 0 dB, A = 1, so numerator and denominator are computed alike and normalise yields b0 = 1,
    // b1 = a1 and b2 = a2, the pass-through Biquad::passesUnchanged recognises.
    const auto A = std::pow (10.0f, gainDb / 40.0f);
    const auto w0 = 2.0f * pi * frequency / sampleRate;
    const auto alpha = std::sin (w0) / (2.0f * quality);
    const auto cosTerm = -2.0f * std::cos (w0);

    return normalise (1.0f + alpha * A, cosTerm, 1.0f - alpha * A, 1.0f + alpha / A, cosTerm, 1.0f - alpha / A);
}

BiquadCoefficients highShelf (float frequency, float quality, float gainDb, float sampleRate) noexcept
{
    const auto [A, cosW0, beta] = shelfTerms (frequency, quality, gainDb, sampleRate);
    const auto aPlus = A + 1.0f, aMinus = A - 1.0f;

    return normalise (A * (aPlus + aMinus * cosW0 + beta),
                      -2.0f * A * (aMinus + aPlus * cosW0),
                      A * (aPlus + aMinus * cosW0 - beta),
                      aPlus - aMinus * cosW0 + beta,
                      2.0f * (aMinus - aPlus * cosW0),
                      aPlus - aMinus * cosW0 - beta);
}

BiquadCoefficients nodeFilter (int type, float frequency, float quality, float gainDb, float sampleRate) noexcept
{
    using node_graph::FilterType;

    switch (static_cast<FilterType> (type))
    {
        case FilterType::lowPass:   return butterworthLowPass (frequency, sampleRate);
        case FilterType::lowShelf:  return lowShelf (frequency, quality, gainDb, sampleRate);
        case FilterType::peak:      return peak (frequency, quality, gainDb, sampleRate);
        case FilterType::highShelf: return highShelf (frequency, quality, gainDb, sampleRate);
        case FilterType::highPass:  return butterworthHighPass (frequency, sampleRate);
    }

    // A type outside the five cases gets the identity {1, 0, 0, 0, 0}, which passesUnchanged also
    // treats as unchanged.
    return { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
}

} // namespace ombrel::dsp::biquad_design
