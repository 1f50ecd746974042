/*
 * Collects samples into a 1024-sample frame on the audio thread and, when the frame is full,
 * computes its spectrum through a 512-point complex transform. Even and odd samples are packed as
 * one complex signal, transformed, separated into the even and odd spectra, and joined by one last
 * butterfly stage. The magnitudes are scaled and smoothed per bin, then stored as relaxed atomics
 * that any thread may read. The real and imaginary arrays serve as both the fill buffer and the
 * workspace, so analysis must finish before the next sample is written.
 */
#include "dsp/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ombrel::dsp
{
SpectrumAnalyser::SpectrumAnalyser()
{
    const auto twoPi = juce::MathConstants<double>::twoPi;

    // Only halfSize/2 entries are needed, because a butterfly's index j*stride is always below
    // half*stride, which is halfSize/2.
    for (int i = 0; i < halfSize / 2; ++i)
    {
        halfCos[(size_t) i] = std::cos (twoPi * i / halfSize);
        halfSin[(size_t) i] = std::sin (twoPi * i / halfSize);
    }

    for (int i = 0; i < halfSize; ++i)
    {
        int reversed = 0;
        // Reverses the 9 index bits, so for example index 1 maps to 256 and index 3 maps to 384.
        for (int bit = 0; bit < halfSizeBits; ++bit)
            reversed |= ((i >> bit) & 1) << (halfSizeBits - 1 - bit);
        bitReversed[(size_t) i] = reversed;

        // These are the twiddles of the final 1024-point stage, at angle 2πj/1024 for j below 512.
        fullCos[(size_t) i] = std::cos (twoPi * i / fftSize);
        fullSin[(size_t) i] = std::sin (twoPi * i / fftSize);
    }

    for (auto& magnitude : published)
        magnitude.store (0.0f, std::memory_order_relaxed);

    // Gives a usable smoothing coefficient before any call to prepare.
    prepare (44100.0);
}

void SpectrumAnalyser::prepare (double sampleRate) noexcept
{
    const auto frameRate = sampleRate / fftSize;
    // At 44100 Hz the frame rate is about 43.07 frames per second, so the exponent is about -0.107
    // and the coefficient is about 0.101.
    smoothingCoefficient = 1.0 - std::exp (-4.605 / (frameRate * smoothingTimeMs * 0.001));
}

void SpectrumAnalyser::pushBlock (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    const auto channels = block.getNumChannels();
    if (channels == 0)
        return;

    const auto* left = block.getChannelPointer (0);
    // On mono input both pointers address channel 0, so the maximum is the sample itself.
    const auto* right = block.getChannelPointer (channels > 1 ? 1 : 0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        pushSample ((double) std::max (right[i], left[i]));
}

void SpectrumAnalyser::pushSample (double sample) noexcept
{
    // A non-finite sample would poison the smoothed magnitudes for good.
    real[(size_t) fillIndex] = std::isfinite (sample) ? sample : 0.0;

    if (fillIndex == fftSize - 1)
    {
        analyseFrame();
        fillIndex = 0;
    }
    else
    {
        ++fillIndex;
    }
}

void SpectrumAnalyser::restart() noexcept
{
    fillIndex = 0;
    // The old samples stay in real, but they are overwritten in order as the new frame fills.
    replaceNextFrame = true;
}

float SpectrumAnalyser::getMagnitude (int bin) const noexcept
{
    if (! juce::isPositiveAndBelow (bin, fftSize))
        return 0.0f;

    return published[(size_t) bin].load (std::memory_order_relaxed);
}

float SpectrumAnalyser::getMagnitudeInDecibel (int bin) const noexcept
{
    const auto magnitude = (double) getMagnitude (bin);
    // The test also keeps log10 away from zero magnitude.
    return magnitude >= floorAmplitude ? (float) (20.0 * std::log10 (magnitude)) : (float) floorDb;
}

void SpectrumAnalyser::transformHalfSize() noexcept
{
    // Radix-2 decimation in time over the 512 complex values held in the first halves of the arrays.
    for (int i = 0; i < halfSize; ++i)
    {
        const auto j = bitReversed[(size_t) i];
        // Swapping only when j > i exchanges each pair once and leaves palindromic indices in
        // place.
        if (j > i)
        {
            std::swap (real[(size_t) i], real[(size_t) j]);
            std::swap (imaginary[(size_t) i], imaginary[(size_t) j]);
        }
    }

    for (int size = 2; size <= halfSize; size *= 2)
    {
        const auto half = size / 2;
        // Maps this stage's twiddles into the 512-point table: for size 2 the stride is 256 and
        // only j = 0 is used, while for size 512 the stride is 1.
        const auto stride = halfSize / size;

        for (int start = 0; start < halfSize; start += size)
        {
            for (int j = 0; j < half; ++j)
            {
                const auto a = (size_t) (start + j);
                const auto b = a + (size_t) half;
                const auto wr = halfCos[(size_t) (j * stride)];
                // The negated sine gives the forward transform's twiddle, e^(-iθ).
                const auto wi = -halfSin[(size_t) (j * stride)];

                const auto tr = wr * real[b] - wi * imaginary[b];
                const auto ti = wr * imaginary[b] + wi * real[b];
                real[b] = real[a] - tr;
                imaginary[b] = imaginary[a] - ti;
                real[a] += tr;
                imaginary[a] += ti;
            }
        }
    }
}

void SpectrumAnalyser::analyseFrame() noexcept
{
    // Pack the real frame as 512 complex values, even samples real and odd samples imaginary.
    // In place: position k is written only after samples 2k and 2k + 1 have been read.
    for (size_t k = 0; k < (size_t) halfSize; ++k)
    {
        imaginary[k] = real[2 * k + 1];
        real[k] = real[2 * k];
    }

    transformHalfSize();

    // Separate the transforms of the even (E) and odd (O) samples; E goes to 0..511, O to 512..1023.
    std::array<double, halfSize> zr, zi;
    // The split writes index m while Z[m] is still needed for later k, so the split reads from
    // this copy.
    std::copy (real.begin(), real.begin() + halfSize, zr.begin());
    std::copy (imaginary.begin(), imaginary.begin() + halfSize, zi.begin());

    auto* er = real.data();
    auto* ei = imaginary.data();
    auto* orr = real.data() + halfSize;
    auto* oi = imaginary.data() + halfSize;

    // At bins 0 and 256, Z[N-k] is Z[k] itself, so E is the real part of Z and O is its imaginary
    // part. The imaginary parts are zero for real input.
    er[0] = zr[0];
    ei[0] = 0.0;
    orr[0] = zi[0];
    oi[0] = 0.0;
    er[halfSize / 2] = zr[halfSize / 2];
    ei[halfSize / 2] = 0.0;
    orr[halfSize / 2] = zi[halfSize / 2];
    oi[halfSize / 2] = 0.0;

    for (int k = 1; k < halfSize / 2; ++k)
    {
        const auto m = (size_t) (halfSize - k);
        const auto kk = (size_t) k;

        // E = (Z[k] + conj Z[N-k]) / 2, O = (Z[k] - conj Z[N-k]) / 2i
        const auto evenRe = 0.5 * (zr[kk] + zr[m]);
        const auto evenIm = 0.5 * (zi[kk] - zi[m]);
        const auto oddRe = 0.5 * (zi[kk] + zi[m]);
        const auto oddIm = -0.5 * (zr[kk] - zr[m]);

        er[kk] = evenRe;
        ei[kk] = evenIm;
        // The even and odd spectra of real sequences are conjugate symmetric, so each k fills its
        // mirror m too.
        er[m] = evenRe;
        ei[m] = -evenIm;
        orr[kk] = oddRe;
        oi[kk] = oddIm;
        orr[m] = oddRe;
        oi[m] = -oddIm;
    }

    // Last radix-2 stage of the 1024-point transform, then scale, magnitude, smoothing and publication.
    constexpr double scale = 1.0 / halfSize;
    // The first frame after a restart replaces a picture that may be long out of date.
    const auto coefficient = std::exchange (replaceNextFrame, false) ? 1.0 : smoothingCoefficient;

    // X[j] = E[j] + W^j·O[j] and X[j+512] = E[j] - W^j·O[j]. A sine of amplitude A centred on a
    // bin sums to 512A, so the 1/512 scale reads A.
    for (int j = 0; j < halfSize; ++j)
    {
        const auto jj = (size_t) j;
        const auto wr = fullCos[jj];
        const auto wi = -fullSin[jj];
        const auto tr = wr * orr[j] - wi * oi[j];
        const auto ti = wr * oi[j] + wi * orr[j];

        const auto lowRe = (er[j] + tr) * scale, lowIm = (ei[j] + ti) * scale;
        const auto highRe = (er[j] - tr) * scale, highIm = (ei[j] - ti) * scale;

        auto& lowSmoothed = smoothed[jj];
        auto& highSmoothed = smoothed[jj + (size_t) halfSize];
        // This is a one-pole step toward the new magnitude; a coefficient of 1 replaces the value
        // outright.
        lowSmoothed += (std::sqrt (lowRe * lowRe + lowIm * lowIm) - lowSmoothed) * coefficient;
        highSmoothed += (std::sqrt (highRe * highRe + highIm * highIm) - highSmoothed) * coefficient;
    }

    for (size_t k = 0; k < (size_t) fftSize; ++k)
        published[k].store ((float) smoothed[k], std::memory_order_relaxed);

    std::fill (real.begin(), real.end(), 0.0);
    std::fill (imaginary.begin(), imaginary.end(), 0.0);
}
} // namespace ombrel::dsp
