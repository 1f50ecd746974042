#include "dsp/DataSource.h"
#include "dsp/PeakFollower.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ombrel
{
void DataSource::prepare (double newSampleRate, int /*maximumBlockSize: nothing here is sized per block*/)
{
    for (auto& detector : clipDetectors)
        detector.init (newSampleRate);
    grMaxValueDetector.init (newSampleRate);

    for (auto& meter : levelMeters)
        meter.prepare (newSampleRate);

    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    spectrum.prepare (newSampleRate);
}

void DataSource::feedMeter (int meterIndex, const juce::dsp::AudioBlock<const float>& block) noexcept
{
    if (! juce::isPositiveAndBelow (meterIndex, numMeters) || block.getNumChannels() == 0)
        return;

    auto& meter = levelMeters[(size_t) meterIndex];
    auto& clipDetector = clipDetectors[(size_t) meterIndex];

    const auto* left = block.getChannelPointer (0);
    const auto* right = block.getChannelPointer (block.getNumChannels() > 1 ? 1 : 0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // The signed maximum of the two channels, then its magnitude.
        const auto amplitude = std::abs ((double) std::max (right[i], left[i]));
        clipDetector.process (amplitude);
        meter.process (amplitude);
    }

    meter.publish();
}

bool DataSource::beginBlock() noexcept
{
    const auto shown = isShown();
    if (shown && ! shownInLastBlock)
        spectrum.restart();
    shownInLastBlock = shown;
    return shown;
}

namespace
{
    /** log2 of a positive finite float: its exponent plus a cubic on the mantissa, within 0.0014
        (0.008 dB). The meter needs the mean level of a block, not a logarithm per sample. */
    inline float approximateLog2 (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        const auto exponent = (float) ((int) (bits >> 23) - 127);
        bits = (bits & 0x007fffffu) | 0x3f800000u;
        float mantissa;
        std::memcpy (&mantissa, &bits, sizeof (mantissa));
        return exponent + (-2.1338477f + (3.0107840f + (-1.0295219f + 0.15391848f * mantissa) * mantissa) * mantissa);
    }

    using dsp::FloatLanes;
    namespace lanes = dsp::lanes;

    /** The same for four values at once. */
    inline FloatLanes approximateLog2 (FloatLanes x) noexcept
    {
        using Bits = std::uint32_t __attribute__ ((vector_size (16)));
        using Ints = std::int32_t __attribute__ ((vector_size (16)));
        auto bits = (Bits) x;
        const auto exponent = __builtin_convertvector ((Ints) (bits >> 23) - 127, FloatLanes);
        bits = (bits & 0x007fffffu) | 0x3f800000u;
        const auto mantissa = (FloatLanes) bits;
        return exponent + (-2.1338477f + (3.0107840f + (-1.0295219f + 0.15391848f * mantissa) * mantissa) * mantissa);
    }
} // namespace

void DataSource::trackMeter (int meterIndex, const juce::dsp::AudioBlock<const float>& block) noexcept
{
    if (! juce::isPositiveAndBelow (meterIndex, numMeters) || block.getNumChannels() == 0 || block.getNumSamples() == 0)
        return;

    const auto* left = block.getChannelPointer (0);
    const auto* right = block.getChannelPointer (block.getNumChannels() > 1 ? 1 : 0);
    const auto numSamples = (int) block.getNumSamples();

    constexpr auto floorAmplitude = (float) VavadUvi::Metering::LevelMeter::floorAmplitude;
    constexpr auto largestAmplitude = 1.0e30f;
    // Levels are capped here (+180 dBFS, far beyond anything audio) so that the product of four
    // never overflows (nor does that of four floors, 4 x -72 dB, reach the denormals).
    constexpr auto levelCeiling = 1.0e9f;

    // The same signed maximum as feedMeter. NaN and infinity count as the floor, as there.
    // Four samples at a time, each lane with its own peak and sum, so the loop does not wait on
    // one running sum; the mean differs from a single sum only in rounding. Up to four samples
    // share a logarithm through their product: log a + log b = log ab, within the approximation's
    // error.
    const auto floorLanes = FloatLanes {} + floorAmplitude;
    const auto ceilingLanes = FloatLanes {} + levelCeiling;
    FloatLanes peaks {}, log2Sums {};
    const auto levelOf = [&] (int at) __attribute__ ((always_inline))
    {
        FloatLanes l, r;
        std::memcpy (&l, left + at, sizeof (l));
        std::memcpy (&r, right + at, sizeof (r));
        const auto magnitude = lanes::magnitude (lanes::maximum (r, l));
        const auto valid = magnitude <= largestAmplitude;
        peaks = valid && magnitude > peaks ? magnitude : peaks;
        return valid && magnitude > floorAmplitude ? lanes::minimum (magnitude, ceilingLanes) : floorLanes;
    };

    int i = 0;
    for (; i + 16 <= numSamples; i += 16)
    {
        const auto first = levelOf (i) * levelOf (i + 4);
        log2Sums += approximateLog2 (first * (levelOf (i + 8) * levelOf (i + 12)));
    }
    for (; i + 8 <= numSamples; i += 8)
    {
        const auto first = levelOf (i);
        log2Sums += approximateLog2 (first * levelOf (i + 4));
    }
    for (; i + 4 <= numSamples; i += 4)
        log2Sums += approximateLog2 (levelOf (i));

    auto peak = 0.0f, log2Sum = (log2Sums[0] + log2Sums[1]) + (log2Sums[2] + log2Sums[3]);
    for (int lane = 0; lane < 4; ++lane)
        peak = std::max (peak, peaks[lane]);

    for (; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (std::max (right[i], left[i]));
        const auto valid = magnitude <= largestAmplitude;
        peak = valid && magnitude > peak ? magnitude : peak;
        log2Sum += approximateLog2 (valid && magnitude > floorAmplitude ? std::min (magnitude, levelCeiling) : floorAmplitude);
    }

    constexpr auto decibelsPerOctave = 6.020599913279624; // 20 log10 2
    const auto meanDb = decibelsPerOctave * (double) log2Sum / numSamples;

    clipDetectors[(size_t) meterIndex].processBlockPeak ((double) peak, numSamples);
    auto& meter = levelMeters[(size_t) meterIndex];
    meter.processBlockSummary ((double) peak, meanDb, numSamples);
    meter.publish();
}

void DataSource::feedSpectrum (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    spectrum.pushBlock (block);
}

int DataSource::getFFTSize (int) const
{
    return dsp::SpectrumAnalyser::fftSize;
}

int DataSource::getSamplerate (int) const
{
    return (int) sampleRate.load (std::memory_order_relaxed);
}

float DataSource::getMagnitudeInDecibel (int binIndex, int) const
{
    return spectrum.getMagnitudeInDecibel (binIndex);
}

double DataSource::getMeterLevel (int meterIndex) const noexcept
{
    if (! juce::isPositiveAndBelow (meterIndex, numMeters))
        return VavadUvi::Metering::LevelMeter::floorDb;

    return levelMeters[(size_t) meterIndex].getLevel();
}

float DataSource::getNormalizedMeterValue (int channel) const
{
    if (! juce::isPositiveAndBelow (channel, numMeters))
        return 0.0f;

    const auto level = getMeterLevel (channel);
    return (float) (1.0 - std::min (0.0, level) / VavadUvi::Metering::LevelMeter::floorDb);
}

bool DataSource::getChannelIsClipped (int channel) const
{
    return juce::isPositiveAndBelow (channel, numMeters) && clipDetectors[(size_t) channel].isClipped();
}

float DataSource::getRiderGain() const
{
    return 0.0f;
}

float DataSource::getMaxGrValue() const
{
    return (float) grMaxValueDetector.getValue();
}
} // namespace ombrel
