/*
 * Builds a deterministic synthetic drum track in four parallel buffers. makeDrumFixture sizes and
 * clears them, adds one pitched, optionally noisy hit per spacing into hitsOnly and a matching
 * decaying click into sideChain, fills bleedOnly with per-channel filtered noise plus a tone, and
 * sums hits and bleed into main. All randomness comes from a local shift-and-xor generator seeded
 * from the settings, so the same settings give the same samples. rms and firstSampleAbove are the
 * measuring helpers for these buffers, and both clip the requested range to the buffer.
 */
#include "support/DrumFixture.h"

#include <cmath>

namespace test_support
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** Small self-contained generator, so the fixture never changes with a library's random source. */
    class NoiseSource
    {
    public:
        // The seed is multiplied and offset into the starting state; a state of zero would give
        // the same output forever, since shifts and xors of zero stay zero.
        explicit NoiseSource (juce::uint32 seed) : state (seed * 2654435761u + 1u) {}

        /** Uniform in [-1, 1). */
        double next() noexcept
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The unsigned state lies in [0, 2^32), so dividing by 2^31 gives [0, 2) and
            // subtracting one gives [-1, 1).
            return (double) state / 2147483648.0 - 1.0;
        }

    private:
        juce::uint32 state;
    };

    // Adds rather than writes one hit from start to the end of the buffer, or until its envelope
    // dies away, so overlapping hits sum; every channel gets the same sample.
    void addHit (juce::AudioBuffer<float>& buffer, int start, int hitIndex, const DrumFixtureSettings& s)
    {
        const auto length = buffer.getNumSamples() - start;
        // Length of the linear fade-in in samples, at least one: the defaults give 0.0005 * 48000
        // = 24 samples, and a zero attack gives full level from the first sample.
        const auto attackSamples = juce::jmax (1.0, s.hitAttackSeconds * s.sampleRate);
        double phase = juce::MathConstants<double>::halfPi; // starts at its peak: a sharp onset

        // Noise through a one-pole high-pass and low-pass; every hit has noise of its own.
        NoiseSource noise (s.seed * 31u + (juce::uint32) hitIndex * 104729u + 17u);
        // Coefficients of the form exp(-2π fc / fs); a 0 Hz corner makes them 1, which is why the
        // loop bypasses a filter whose corner is 0.
        const auto highPole = std::exp (-twoPi * s.hitNoiseHighPassHz / s.sampleRate);
        const auto lowPole = std::exp (-twoPi * s.hitNoiseLowPassHz / s.sampleRate);
        double previousInput = 0.0, highPassed = 0.0, lowPassed = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / s.sampleRate;
            // The pitch glides exponentially from hitStartHz toward hitEndHz: with the defaults it
            // is 160 Hz at the onset and 50 + 110 / e ≈ 90 Hz after pitchDropSeconds (20 ms).
            const auto frequency = s.hitEndHz + (s.hitStartHz - s.hitEndHz) * std::exp (-t / s.pitchDropSeconds);
            const auto envelope = s.hitPeak * std::exp (-t / s.hitDecaySeconds) * juce::jmin (1.0, (i + 1) / attackSamples);
            auto source = std::sin (phase);
            // Phase is accumulated sample by sample rather than computed from t, so the changing
            // frequency sweeps without jumps.
            phase += twoPi * frequency / s.sampleRate;

            if (s.hitNoise > 0.0)
            {
                const auto input = noise.next();
                // One-pole high-pass y = a (y + x - x_prev), then one-pole low-pass y = (1 - a) x
                // + a y; a corner of 0 passes the signal through that stage untouched.
                highPassed = s.hitNoiseHighPassHz > 0.0 ? highPole * (highPassed + input - previousInput) : input;
                previousInput = input;
                lowPassed = s.hitNoiseLowPassHz > 0.0 ? (1.0 - lowPole) * highPassed + lowPole * lowPassed : highPassed;
                // hitNoise crossfades the tone into the filtered noise: 0 keeps the pure tone, 1
                // leaves only noise.
                source = (1.0 - s.hitNoise) * source + s.hitNoise * lowPassed;
            }

            const auto value = (float) (envelope * source);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.addSample (ch, start + i, value);

            // The check comes after the write, so the sample that falls below 1e-9 is still added
            // before the loop ends.
            if (envelope < 1.0e-9)
                break;
        }
    }

    // Adds a decaying cosine to every channel from start on; it begins at its full peak on the
    // hit's first sample and stops, like a hit, once the envelope falls below 1e-9.
    void addClick (juce::AudioBuffer<float>& buffer, int start, const DrumFixtureSettings& s)
    {
        const auto length = buffer.getNumSamples() - start;

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / s.sampleRate;
            const auto envelope = s.sideChainPeak * std::exp (-t / s.sideChainDecaySeconds);
            const auto value = (float) (envelope * std::cos (twoPi * s.sideChainHz * t));

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.addSample (ch, start + i, value);

            if (envelope < 1.0e-9)
                break;
        }
    }

    // Overwrites each channel with its own noise, seeded by channel index, through two identical
    // one-pole low-passes in series; at 48 kHz the default 4000 Hz cutoff gives a coefficient of
    // about 0.59.
    void fillBleed (juce::AudioBuffer<float>& buffer, const DrumFixtureSettings& s)
    {
        const auto pole = std::exp (-twoPi * s.bleedCutoffHz / s.sampleRate);
        const auto length = buffer.getNumSamples();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            NoiseSource noise (s.seed + (juce::uint32) ch * 7919u);
            auto* samples = buffer.getWritePointer (ch);
            double stage1 = 0.0, stage2 = 0.0;

            for (int i = 0; i < length; ++i)
            {
                stage1 = (1.0 - pole) * noise.next() + pole * stage1;
                stage2 = (1.0 - pole) * stage1 + pole * stage2;
                samples[i] = (float) stage2;
            }

            // Noise at RMS 1, a tone at RMS 0.5 on top, then the whole scaled to the wanted RMS.
            const auto noiseLevel = rms (buffer, ch, 0, length);
            if (noiseLevel > 0.0)
                buffer.applyGain (ch, 0, length, (float) (1.0 / noiseLevel));

            for (int i = 0; i < length; ++i)
                samples[i] += (float) (0.5 * std::sqrt (2.0) * std::sin (twoPi * s.bleedToneHz * i / s.sampleRate + 0.7 * ch));

            const auto level = rms (buffer, ch, 0, length);
            // The final gain uses the measured level of noise plus tone together, so the channel's
            // RMS lands on bleedRms.
            if (level > 0.0)
                buffer.applyGain (ch, 0, length, (float) (s.bleedRms / level));
        }
    }
} // namespace

DrumFixture makeDrumFixture (const DrumFixtureSettings& settings)
{
    DrumFixture fixture;
    fixture.settings = settings;

    const auto& s = settings;
    // Every hit gets a full spacing after it, so the last one decays into bleed like the others.
    const auto length = (int) std::ceil ((s.firstHitSeconds + s.numHits * s.hitSpacingSeconds) * s.sampleRate);

    // All four buffers share one size; clearing matters because hits and clicks are added onto
    // what is already there.
    for (auto* buffer : { &fixture.main, &fixture.hitsOnly, &fixture.bleedOnly, &fixture.sideChain })
    {
        buffer->setSize (s.numChannels, length);
        buffer->clear();
    }

    for (int hit = 0; hit < s.numHits; ++hit)
    {
        // Rounded once and recorded, so hitStarts holds exactly where each hit and its click
        // begin: hit 0 at 0.1 * 48000 = 4800 by default.
        const auto start = juce::roundToInt ((s.firstHitSeconds + hit * s.hitSpacingSeconds) * s.sampleRate);
        fixture.hitStarts.push_back (start);
        addHit (fixture.hitsOnly, start, hit, s);
        addClick (fixture.sideChain, start, s);
    }

    fillBleed (fixture.bleedOnly, s);

    // main is hitsOnly plus bleedOnly, channel by channel, so tests can compare a result with
    // either part.
    for (int ch = 0; ch < s.numChannels; ++ch)
    {
        fixture.main.copyFrom (ch, 0, fixture.hitsOnly, ch, 0, length);
        fixture.main.addFrom (ch, 0, fixture.bleedOnly, ch, 0, length);
    }

    return fixture;
}

double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    // The range is clipped to the buffer: start -10 with length 20 measures samples 0 to 9.
    // channel must be a valid index.
    const auto begin = juce::jmax (0, start);
    const auto end = juce::jmin (buffer.getNumSamples(), start + length);

    if (end <= begin)
        return 0.0;

    double sum = 0.0;
    const auto* samples = buffer.getReadPointer (channel);
    for (int i = begin; i < end; ++i)
        sum += (double) samples[i] * samples[i];

    return std::sqrt (sum / (end - begin));
}

// Returns an index into the whole buffer, not an offset from start; the comparison is strict, so a
// sample exactly at level does not count, and an empty or fully clipped range gives -1.
int firstSampleAbove (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, float level)
{
    const auto begin = juce::jmax (0, start);
    const auto end = juce::jmin (buffer.getNumSamples(), start + length);
    const auto* samples = buffer.getReadPointer (channel);

    for (int i = begin; i < end; ++i)
        if (std::abs (samples[i]) > level)
            return i;

    return -1;
}
} // namespace test_support
