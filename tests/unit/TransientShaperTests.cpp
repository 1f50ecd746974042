/*
 * Tests the transient shaper's phase-difference network, its two allpass chains, its analytic
 * envelope and ratio, and the gain curve that processContinuous returns, which these tests treat
 * as a gain in dB. ShaperFixture prepares a stereo shaper and feeds it one mono signal block by
 * block. It keeps a running sample position, so a later run call continues the same signal rather
 * than restarting it. The cases check settled and silent output, the timing of the onset and
 * follow curves, gain ramps, the rules for when setup restarts, size limits, allocation, settings
 * changed concurrently, and whether the stereo pass variants and the flat-curve skip match the
 * per-channel code.
 */
#include "dsp/TransientShaper.h"
#include "support/TestSupport.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <algorithm>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace ombrel::dsp::transient_shaper;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float gateSensitivity = 0.8974288f; // what the gate sets after preparation

/** A shaper prepared for stereo at a rate, with the gate's sensitivity and chosen gains. */
struct ShaperFixture
{
    // Both channels are prepared, so run can require that channel 1's curve equals channel 0's.
    ShaperFixture (double rate, int block, float fatDb, float punchDb) : sampleRate (rate), blockSize (block)
    {
        shaper.setSensitivity (gateSensitivity);
        shaper.setFatGain (fatDb);
        shaper.setPunchGain (punchDb);
        shaper.setup ({ sampleRate, (juce::uint32) blockSize, 2 });
    }

    /** Runs a mono signal (the same on both channels) through the shaper; returns channel 0's curve and
        checks that both channels agree. */
    std::vector<float> run (const std::function<float (int)>& signal, int numSamples)
    {
        std::vector<float> curve;
        juce::AudioBuffer<float> buffer (2, blockSize);

        // The last block is shorter when numSamples is not a multiple of blockSize. For example,
        // 20000 samples in blocks of 128 gives 156 full blocks and a final block of 32.
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto n = std::min (blockSize, numSamples - start);
            for (int i = 0; i < n; ++i)
            {
                // The signal is indexed by absolute sample number across calls; setting position
                // back to 0 restarts it.
                const auto value = signal (position + i);
                buffer.setSample (0, i, value);
                buffer.setSample (1, i, value);
            }
            position += n;

            // getSubBlock trims the buffer to n samples, so the short last block is handed over at
            // its own length.
            const auto gains = shaper.processContinuous (juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) n));
            REQUIRE (gains.getNumChannels() == 2);
            REQUIRE (gains.getNumSamples() == (size_t) n);
            for (int i = 0; i < n; ++i)
            {
                // Both channels carry the same input, so their curves must match exactly, not just
                // approximately.
                REQUIRE (gains.getSample (1, i) == gains.getSample (0, i));
                curve.push_back (gains.getSample (0, i));
            }
        }
        return curve;
    }

    double sampleRate;
    int blockSize;
    int position = 0;
    TransientShaper shaper;
};

std::function<float (int)> sine (double frequency, double sampleRate, double amplitude)
{
    // The returned closure maps a sample index n to that sample of a sine at the given frequency
    // and rate.
    return [=] (int n) { return (float) (amplitude * std::sin (2.0 * pi * frequency * n / sampleRate)); };
}
} // namespace


TEST_CASE ("Phase-difference network design", "[transient]")
{
    struct Case { double sampleRate; int order, pValues, sectionsA, sectionsB; };
    // Across these expected values, the two chains' sections add up to the order (8 + 9 = 17, 8 +
    // 7 = 15), and the p-value count is (order − 1) / 2.
    const auto testCase = GENERATE (Case { 44100.0, 17, 8, 8, 9 }, Case { 48000.0, 17, 8, 8, 9 }, Case { 96000.0, 15, 7, 8, 7 });
    CAPTURE (testCase.sampleRate);

    TransientShaper shaper;
    shaper.setup ({ testCase.sampleRate, 256, 2 });
    const auto& design = shaper.getNetworkDesign();

    CHECK (design.order == testCase.order);
    CHECK ((int) design.pValues.size() == testCase.pValues);
    CHECK ((int) design.chainACoefficients.size() == testCase.sectionsA);
    CHECK ((int) design.chainBCoefficients.size() == testCase.sectionsB);
    // The chains actually in use must hold exactly as many sections as the design lists.
    CHECK (shaper.getEnvelopesRatio().getChainA().getNumSections() == testCase.sectionsA);
    CHECK (shaper.getEnvelopesRatio().getChainB().getNumSections() == testCase.sectionsB);

    if (testCase.sampleRate == 44100.0)
    {
        CHECK (design.k == Approx (0.943736).margin (5e-7));
        CHECK (design.q == Approx (0.134984).margin (5e-7));
    }

    // Every section is a stable allpass.
    for (const auto* coefficients : { &design.chainACoefficients, &design.chainBCoefficients })
        for (const auto a : *coefficients)
            CHECK (std::abs (a) < 1.0);
}

TEST_CASE ("The two allpass chains are 90 degrees apart across the band", "[transient]")
{
    struct Case { double sampleRate; std::vector<double> frequencies; };
    const auto testCase = GENERATE (Case { 44100.0, { 20, 31, 50, 100, 440, 1000, 3000, 7000, 12000, 17000, 20000 } },
                                    Case { 48000.0, { 20, 60, 250, 1000, 5000, 15000, 20000 } },
                                    Case { 96000.0, { 20, 45, 1000, 10000, 20000 } },
                                    // Too low a rate for 20 kHz: the band ends below Nyquist instead of breaking the design.
                                    Case { 22050.0, { 20, 1000, 8000, 10000 } });
    CAPTURE (testCase.sampleRate);

    TransientShaper shaper;
    shaper.setup ({ testCase.sampleRate, 512, 1 });

    for (const auto frequency : testCase.frequencies)
    {
        CAPTURE (frequency);

        // Settle for a second, then correlate over one second: a whole number of periods for whole-Hz tones.
        auto chainA = shaper.getEnvelopesRatio().getChainA();
        auto chainB = shaper.getEnvelopesRatio().getChainB();
        // One second at whole-Hz frequencies always spans a whole number of periods, so the
        // correlation below carries no leakage from partial cycles.
        const auto settle = (int) testCase.sampleRate, measure = (int) testCase.sampleRate;
        std::complex<double> phasorA, phasorB;

        for (int n = 0; n < settle + measure; ++n)
        {
            const auto phase = 2.0 * pi * frequency * n / testCase.sampleRate;
            const auto x = std::sin (phase);
            const auto a = chainA.processSample (0, x);
            const auto b = chainB.processSample (0, x);

            if (n >= settle)
            {
                // Correlating with e^{-iφ}: an output A·sin(φ + θ) sums to about
                // measure·(A/2)·e^{i(θ − π/2)}. So 2|phasor| / measure recovers A, and the
                // phasor's argument carries the phase shift θ.
                phasorA += a * std::polar (1.0, -phase);
                phasorB += b * std::polar (1.0, -phase);
            }
        }

        // Both chains pass the tone at unit gain; their phases differ by a quarter turn (either sign).
        CHECK (2.0 * std::abs (phasorA) / measure == Approx (1.0).margin (1e-6));
        CHECK (2.0 * std::abs (phasorB) / measure == Approx (1.0).margin (1e-6));
        // The ratio of the phasors cancels the shared input phase. Taking abs accepts either chain
        // leading the other.
        const auto difference = std::abs (std::arg (phasorA / phasorB)) * 180.0 / pi;
        CHECK (difference == Approx (90.0).margin (0.1));
    }
}

TEST_CASE ("The analytic envelope of a steady tone is flat", "[transient]")
{
    const auto frequency = GENERATE (35.0, 440.0, 1000.0, 9000.0, 18000.0);
    CAPTURE (frequency);
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    // Drives EnvelopesRatio on its own, without the rest of the shaper, in mono.
    EnvelopesRatio envelopes;
    envelopes.prepare ({ sampleRate, blockSize, 1 });

    juce::AudioBuffer<float> buffer (1, blockSize);
    float lowest = 1.0f, highest = 0.0f;
    // 200 blocks of 480 samples make two seconds at 48 kHz. The first 100 blocks, one second, are
    // left to settle before anything is checked.
    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, (float) (0.5 * std::sin (2.0 * pi * frequency * (block * blockSize + i) / sampleRate)));

        const auto ratio = envelopes.process (juce::dsp::AudioBlock<float> (buffer));
        REQUIRE (ratio.getNumSamples() == (size_t) blockSize);

        if (block >= 100)
        {
            // getLastEnvelope is read right after process, and it holds the envelope of that same
            // block.
            const auto envelope = envelopes.getLastEnvelope();
            for (int i = 0; i < blockSize; ++i)
            {
                lowest = std::min (lowest, envelope.getSample (0, i));
                highest = std::max (highest, envelope.getSample (0, i));
                // Settled: the slow envelope has caught up, so the ratio sits at 1.
                REQUIRE (ratio.getSample (0, i) == Approx (1.0f).margin (0.01));
            }
        }
    }

    // A 0.5 sine must give an envelope within ±0.0005 of 0.5 at every checked sample, from 35 Hz
    // up to 18 kHz.
    CHECK (lowest > 0.4995f);
    CHECK (highest < 0.5005f);
}

TEST_CASE ("A steady 1 kHz sine leaves the gain at 0 dB once settled", "[transient]")
{
    const auto sampleRate = GENERATE (44100.0, 48000.0, 96000.0);
    CAPTURE (sampleRate);
    // Fat and punch are both at 6 dB, so the flat result below comes from the steady input and not
    // from gains held at zero.
    ShaperFixture fixture (sampleRate, 128, 6.0f, 6.0f);

    const auto curve = fixture.run (sine (1000.0, sampleRate, 0.5), (int) (3.0 * sampleRate));
    // Only the last of the three seconds is checked; the first two are left for the followers to
    // settle.
    for (auto i = (size_t) (2.0 * sampleRate); i < curve.size(); ++i)
        REQUIRE (std::abs (curve[i]) < 1.0e-3f);
}

TEST_CASE ("A sharp onset raises the onset curve first and the follow curve later", "[transient]")
{
    constexpr double sampleRate = 48000.0;
    // The onset comes 0.1 s into the signal, after 4800 samples of exact silence.
    constexpr int onsetSample = 4800;
    const auto silenceThenSine = [] (int n)
    {
        return n < onsetSample ? 0.0f : (float) (0.5 * std::sin (2.0 * pi * 1000.0 * (n - onsetSample) / sampleRate));
    };

    // With one gain at 1 dB and the other at 0 dB the curve is the onset (fat) or follow (punch) curve itself.
    ShaperFixture onsetOnly (sampleRate, 128, 1.0f, 0.0f);
    ShaperFixture followOnly (sampleRate, 128, 0.0f, 1.0f);
    const auto onset = onsetOnly.run (silenceThenSine, (int) sampleRate);
    const auto follow = followOnly.run (silenceThenSine, (int) sampleRate);

    // Silence must give exactly 0, with no residue from the filters or followers.
    for (size_t i = 0; i < (size_t) onsetSample; ++i)
    {
        REQUIRE (onset[i] == 0.0f);
        REQUIRE (follow[i] == 0.0f);
    }

    // With the gain at 1 dB, each curve is bounded to [0, 1] at every sample, including the silent
    // part.
    for (size_t i = 0; i < onset.size(); ++i)
    {
        REQUIRE (onset[i] >= 0.0f);
        REQUIRE (onset[i] <= 1.0f);
        REQUIRE (follow[i] >= 0.0f);
        REQUIRE (follow[i] <= 1.0f);
    }

    // The onset curve is at 1 within a millisecond.
    const auto oneMs = (size_t) (0.001 * sampleRate);
    // Searches only the first millisecond after the onset, which is 48 samples at 48 kHz.
    const auto onsetPeak = std::max_element (onset.begin() + onsetSample, onset.begin() + onsetSample + (long) oneMs);
    CHECK (*onsetPeak > 0.99f);

    // It then decays; the follow curve takes over and peaks well after the onset curve has faded.
    const auto followPeak = std::max_element (follow.begin() + onsetSample, follow.end());
    const auto followPeakIndex = (size_t) (followPeak - follow.begin());
    CHECK (*followPeak > 0.5f);
    // The follow peak must come more than 20 ms after the onset, that is beyond sample 4800 + 960
    // = 5760.
    CHECK (followPeakIndex > (size_t) onsetSample + 20 * oneMs);
    CHECK (onset[followPeakIndex] < 0.1f);
    // By 200 ms after the onset, at sample 14400, the onset curve must be nearly gone.
    CHECK (onset[(size_t) onsetSample + 200 * oneMs] < 0.01f);

    // Shortening the onset follower's release makes the onset curve fall faster.
    ShaperFixture quickRelease (sampleRate, 128, 1.0f, 0.0f);
    quickRelease.shaper.setOnsetReleaseTime (20.0f);
    const auto quickOnset = quickRelease.run (silenceThenSine, (int) sampleRate);
    // The probe sits 30 ms after the onset, at sample 6240. There the shorter release must have at
    // least halved the curve compared with the default.
    const auto probe = (size_t) onsetSample + 30 * oneMs;
    CHECK (quickOnset[probe] < 0.5f * onset[probe]);
}

TEST_CASE ("Gain curves stay at 0 dB without gains or without signal", "[transient]")
{
    juce::Random random (42);
    // Alternates 2400 silent samples with 2400 samples of noise: samples 0–2399 are silent and
    // 2400–4799 are noise. random is captured by reference, so each call advances it.
    const auto noiseBursts = [&random] (int n) { return (n / 2400) % 2 == 0 ? 0.0f : (float) (random.nextDouble() * 2.0 - 1.0); };

    struct Case { float fatDb, punchDb; bool silent; };
    // The cases cover noise with both gains at 0 dB, silence with gains far from 0 dB, and silence
    // with 0 dB gains.
    const auto testCase = GENERATE (Case { 0.0f, 0.0f, false }, Case { 12.0f, -12.0f, true }, Case { 0.0f, 0.0f, true });
    CAPTURE (testCase.fatDb, testCase.punchDb, testCase.silent);

    // A block size of 100 does not divide the rate, which puts block edges at a spacing unlike the
    // bursts' 2400 samples.
    ShaperFixture fixture (44100.0, 100, testCase.fatDb, testCase.punchDb);
    const auto curve = fixture.run ([&] (int n) { return testCase.silent ? 0.0f : noiseBursts (n); }, 44100);

    for (const auto gain : curve)
        REQUIRE (gain == 0.0f);
}

TEST_CASE ("Degenerate settings and input give finite gains", "[transient]")
{
    // 1000 silent samples, then a full-scale sine at 0.1 radian per sample, so an onset follows
    // silence.
    const auto onsetAfterSilence = [] (int n) { return n < 1000 ? 0.0f : (float) std::sin (0.1 * n); };

    SECTION ("sensitivity never set")
    {
        TransientShaper shaper;
        shaper.setFatGain (6.0f);
        shaper.setPunchGain (6.0f);
        // Sensitivity is never set before setup, so whatever the shaper holds by default is what
        // gets exercised.
        shaper.setup ({ 48000.0, 64, 2 });

        juce::AudioBuffer<float> buffer (2, 64);
        for (int block = 0; block < 200; ++block)
        {
            for (int i = 0; i < 64; ++i)
                buffer.setSample (0, i, onsetAfterSilence (block * 64 + i)), buffer.setSample (1, i, buffer.getSample (0, i));

            const auto gains = shaper.processContinuous (juce::dsp::AudioBlock<float> (buffer));
            for (int i = 0; i < 64; ++i)
                REQUIRE (std::isfinite (gains.getSample (0, i)));
        }
    }

    SECTION ("a ratio scale at or below -100 dB turns the ratio off")
    {
        ShaperFixture fixture (48000.0, 64, 6.0f, 6.0f);
        // At -100 dB the ratio is off, so even with 6 dB gains the curve must be exactly 0.
        fixture.shaper.setRatioScale (-100.0f);
        for (const auto gain : fixture.run (onsetAfterSilence, 20000))
            REQUIRE (gain == 0.0f);
    }

    SECTION ("a NaN in the input does not outlive it")
    {
        ShaperFixture fixture (48000.0, 64, 6.0f, 6.0f);
        // The NaN lands at sample 500, inside the silence. No gain at or after it may be
        // non-finite.
        const auto curve = fixture.run ([&] (int n) { return n == 500 ? std::numeric_limits<float>::quiet_NaN() : onsetAfterSilence (n); }, 20000);
        for (const auto gain : curve)
            REQUIRE (std::isfinite (gain));
    }
}

TEST_CASE ("Gain targets ramp over 10 ms from the next block", "[transient]")
{
    constexpr double sampleRate = 48000.0;
    // changeBlock = (1600 + 48) / 16 = 103, so the gain changes at sample 1648, one millisecond
    // after the onset.
    constexpr int blockSize = 16, onsetSample = 1600, changeBlock = (onsetSample + 48) / blockSize;
    // At 48 kHz the ramp is 480 samples.
    const auto ramp = (int) std::floor (0.01 * sampleRate);
    const auto silenceThenSine = [] (int n)
    {
        return n < onsetSample ? 0.0f : (float) (0.5 * std::sin (2.0 * pi * 1000.0 * (n - onsetSample) / sampleRate));
    };

    // reference runs with fat at 1 dB, so its curve is the plain onset shape that the scaled ramp
    // is compared with.
    ShaperFixture reference (sampleRate, blockSize, 1.0f, 0.0f);
    ShaperFixture changed (sampleRate, blockSize, 0.0f, 0.0f);
    const auto onset = reference.run (silenceThenSine, changeBlock * blockSize + ramp);
    auto curve = changed.run (silenceThenSine, changeBlock * blockSize);
    // The change is made between run calls, so it first shows in the block that starts at sample
    // 1648.
    changed.shaper.setFatGain (10.0f);
    const auto after = changed.run (silenceThenSine, ramp);
    curve.insert (curve.end(), after.begin(), after.end());

    for (int k = 0; k < ramp; ++k)
    {
        const auto i = (size_t) (changeBlock * blockSize + k);
        CAPTURE (k);
        // The gain rises linearly: sample k of the ramp gets (k + 1) / 480 of the 10 dB target.
        // For example, k = 239 gives 5 dB times the onset curve, and k = 479 gives the full 10 dB.
        REQUIRE (curve[i] == Approx (onset[i] * 10.0f * (float) (k + 1) / (float) ramp).margin (1e-4));
    }
}

TEST_CASE ("Setup restarts the analysis only when the format changes", "[transient]")
{
    // A sine at 0.05 radian per sample gated on and off every 3000 samples, with the first 3000
    // samples silent.
    const auto signal = [] (int n) { return (float) (std::sin (0.05 * n) * ((n / 3000) % 2)); };

    ShaperFixture continuous (44100.0, 128, 3.0f, 3.0f);
    ShaperFixture interrupted (44100.0, 128, 3.0f, 3.0f);
    const auto expected = continuous.run (signal, 20000);

    auto first = interrupted.run (signal, 10000);
    interrupted.shaper.setup ({ 44100.0, 128, 2 }); // unchanged: must keep every state
    const auto second = interrupted.run (signal, 10000);
    first.insert (first.end(), second.begin(), second.end());
    // The comparison is bit-exact, so a setup with the same rate, block size and channel count
    // must not touch any filter or follower state.
    CHECK (first == expected);

    // A new rate redesigns the network and starts from scratch, like a fresh shaper.
    interrupted.shaper.setup ({ 96000.0, 128, 2 });
    // Matches the 96 kHz order in the network design test, which shows that the network was
    // redesigned.
    CHECK (interrupted.shaper.getNetworkDesign().order == 15);
    ShaperFixture fresh (96000.0, 128, 3.0f, 3.0f);
    // Rewinds the signal so both shapers see it from sample 0.
    interrupted.position = 0;
    CHECK (interrupted.run (signal, 20000) == fresh.run (signal, 20000));
}

TEST_CASE ("processContinuous stays within the prepared size", "[transient]")
{
    TransientShaper shaper;
    shaper.setSensitivity (gateSensitivity);
    shaper.setup ({ 48000.0, 64, 2 });

    // Three channels and 200 samples, both beyond the prepared 2 × 64.
    juce::AudioBuffer<float> wide (3, 200);
    wide.clear();
    const auto gains = shaper.processContinuous (juce::dsp::AudioBlock<float> (wide));
    CHECK (gains.getNumChannels() == 2);
    CHECK (gains.getNumSamples() == 64);

    TransientShaper unprepared;
    // Without setup there is nothing to process into, so the result is empty.
    CHECK (unprepared.processContinuous (juce::dsp::AudioBlock<float> (wide)).getNumSamples() == 0);
}

TEST_CASE ("processContinuous allocates nothing", "[transient][realtime]")
{
    TransientShaper shaper;
    shaper.setSensitivity (gateSensitivity);
    shaper.setup ({ 48000.0, 128, 2 });

    // The input is filled before the counter exists, so its allocations stay out of the count.
    juce::AudioBuffer<float> buffer (2, 128);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    test_support::AllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        // Settings changes are picked up inside the call and must not allocate either.
        shaper.setFatGain ((float) (block % 7));
        shaper.setPunchGain ((float) (block % 5));
        shaper.setOnsetReleaseTime (50.0f + (float) block);
        shaper.setSlowFollowerAttackTime (60.0f + (float) block);
        shaper.processContinuous (juce::dsp::AudioBlock<float> (buffer));
    }
    CHECK (counter.allocations() == 0);
}

TEST_CASE ("Settings may change on another thread while blocks are processed", "[transient][concurrency]")
{
    // Meaningful under the thread sanitizer build; elsewhere it checks that nothing breaks.
    TransientShaper shaper;
    shaper.setSensitivity (gateSensitivity);
    shaper.setup ({ 48000.0, 64, 2 });

    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        // The writer changes five settings as fast as it can until the audio loop ends.
        for (int i = 0; ! done.load(); ++i)
        {
            shaper.setFatGain ((float) (i % 12));
            shaper.setPunchGain ((float) (i % 9));
            shaper.setSensitivity (0.5f + 0.001f * (float) (i % 500));
            shaper.setDurationReleaseTime (50.0f + (float) (i % 100));
            shaper.setRatioScale (-10.0f - (float) (i % 3));
        }
    });

    juce::AudioBuffer<float> buffer (2, 64);
    bool allFinite = true;
    for (int block = 0; block < 2000; ++block)
    {
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, (float) std::sin (0.01 * (block * 64 + i)) * (float) ((block / 20) % 2)), buffer.setSample (1, i, buffer.getSample (0, i));

        const auto gains = shaper.processContinuous (juce::dsp::AudioBlock<float> (buffer));
        for (int i = 0; i < 64; ++i)
            allFinite = allFinite && std::isfinite (gains.getSample (0, i));
    }

    done = true;
    writer.join();
    // Finiteness is the only check; the curve values themselves depend on how the two threads
    // interleave.
    CHECK (allFinite);
}

TEST_CASE ("The stereo pass gives each channel the curve of a shaper of its own, on every variant", "[transient]")
{
    // The stereo shaper runs the one-pass code (network, envelope, followers and curve per sample
    // in one loop, built per instruction set); a mono shaper runs the per-channel code, stage by
    // stage. Both must make the same curve; the variants with fused multiply-add round the
    // network's double sums differently, which must not reach the float curve beyond a trace.
    struct Case { ShaperPassVariant variant; double sampleRate; int blockSize; bool followCurveUsed; float limitDb; };
    // Plain must match exactly (limit 0), while the fused multiply-add variants may differ by up
    // to 1e-5. Block sizes such as 37, 3 and 1 put block edges at odd places. followCurveUsed
    // false also exercises setFollowCurveUnused.
    const auto testCase = GENERATE (Case { ShaperPassVariant::plain, 48000.0, 128, true, 0.0f },
                                    Case { ShaperPassVariant::plain, 44100.0, 37, false, 0.0f },
                                    Case { ShaperPassVariant::avx2, 48000.0, 128, true, 1.0e-5f },
                                    Case { ShaperPassVariant::avx2, 96000.0, 1, false, 1.0e-5f },
                                    Case { ShaperPassVariant::avx512, 48000.0, 100, true, 1.0e-5f },
                                    Case { ShaperPassVariant::avx512, 44100.0, 3, false, 1.0e-5f });
    CAPTURE ((int) testCase.variant, testCase.sampleRate, testCase.blockSize, testCase.followCurveUsed);

    // Cases for instruction sets the CPU lacks are skipped with a warning rather than failed.
    if (! canRun (testCase.variant))
    {
        WARN ("this CPU cannot run the variant; not compared");
        return;
    }

    // Ten seconds of drum-like bursts over noise: long enough for a state that drifts to show.
    const auto numSamples = 10 * (int) testCase.sampleRate;
    juce::Random random (7);
    std::vector<float> channels[2];
    for (auto& channel : channels)
        for (int n = 0; n < numSamples; ++n)
        {
            const auto sinceHit = n % 5000;
            // A hit every 5000 samples decays by exp(-0.002) per sample, which is about 0.135
            // after 1000 samples. &channel - channels is 0 or 1, so channel 1's tone runs 1.3
            // times faster and the two channels differ.
            const auto hit = std::exp (-0.002f * (float) sinceHit) * (float) std::sin (0.05 * sinceHit * (1.0 + 0.3 * (&channel - channels)));
            channel.push_back (0.8f * hit + 0.01f * (random.nextFloat() * 2.0f - 1.0f));
        }

    const auto makeShaper = [&] (int numChannels)
    {
        auto shaper = std::make_unique<TransientShaper>();
        shaper->setSensitivity (gateSensitivity);
        shaper->setFatGain (6.0f);
        shaper->setPunchGain (testCase.followCurveUsed ? 4.0f : 0.0f);
        // The follow curve is declared unused only when punch is at 0 dB, and before setup is
        // called.
        if (! testCase.followCurveUsed)
            shaper->setFollowCurveUnused();
        shaper->setup ({ testCase.sampleRate, (juce::uint32) testCase.blockSize, (juce::uint32) numChannels });
        return shaper;
    };

    auto stereo = makeShaper (2);
    stereo->setPassVariant (testCase.variant);
    // One mono shaper per channel, each left on the default pass, gives the expected curve for its
    // channel of the stereo input.
    std::unique_ptr<TransientShaper> mono[] { makeShaper (1), makeShaper (1) };

    float largest = 0.0f;
    bool moved = false;
    for (int start = 0; start < numSamples; start += testCase.blockSize)
    {
        const auto n = std::min (testCase.blockSize, numSamples - start);
        // The block points straight into the vectors, so the input is not copied.
        const float* stereoInput[] { channels[0].data() + start, channels[1].data() + start };
        const auto stereoCurve = stereo->processContinuous (juce::dsp::AudioBlock<const float> (stereoInput, 2, (size_t) n));

        for (int c = 0; c < 2; ++c)
        {
            const float* monoInput[] { channels[c].data() + start };
            const auto monoCurve = mono[c]->processContinuous (juce::dsp::AudioBlock<const float> (monoInput, 1, (size_t) n));
            for (int i = 0; i < n; ++i)
            {
                largest = std::max (largest, std::abs (stereoCurve.getSample (c, i) - monoCurve.getSample (0, i)));
                // moved shows that at least one mono curve value rose above 1, so the comparison
                // is not only between flat curves.
                moved = moved || monoCurve.getSample (0, i) > 1.0f;
            }
        }
    }

    CAPTURE (largest);
    CHECK (moved); // the material does move the curve
    CHECK (largest <= testCase.limitDb);
}

TEST_CASE ("A shaper that skips its flat curve wakes up where one that writes it does", "[transient]")
{
    // While both gains rest at 0 dB the pass may leave the curve unwritten; its states must
    // move on all the same, which shows once the gains leave 0 dB: from then on the curves
    // of the two shapers must be the same to the last bit.
    struct Case { ShaperPassVariant variant; bool followCurveUsed; int blockSize; };
    const auto testCase = GENERATE (Case { ShaperPassVariant::plain, true, 128 },
                                    Case { ShaperPassVariant::plain, false, 5 },
                                    Case { ShaperPassVariant::avx2, true, 64 },
                                    Case { ShaperPassVariant::avx512, true, 128 },
                                    Case { ShaperPassVariant::avx512, false, 1 });
    CAPTURE ((int) testCase.variant, testCase.followCurveUsed, testCase.blockSize);

    if (! canRun (testCase.variant))
    {
        WARN ("this CPU cannot run the variant; not compared");
        return;
    }

    // Gains are not set here, so until wake-up both shapers run with whatever gains setup leaves.
    const auto makeShaper = [&]
    {
        auto shaper = std::make_unique<TransientShaper>();
        shaper->setSensitivity (gateSensitivity);
        if (! testCase.followCurveUsed)
            shaper->setFollowCurveUnused();
        shaper->setup ({ 48000.0, (juce::uint32) testCase.blockSize, 2 });
        shaper->setPassVariant (testCase.variant);
        return shaper;
    };
    auto writing = makeShaper();
    auto skipping = makeShaper();

    const auto numSamples = 48000;
    // With blocks of 128, the first block at or after sample 30000 starts at 30080. Blocks of 5
    // and 1 wake exactly at 30000.
    const auto wakeUp = 30000;
    juce::AudioBuffer<float> input (2, numSamples);
    // A hit every 7000 samples, with channel 1 at half the level of channel 0.
    for (int n = 0; n < numSamples; ++n)
    {
        const auto sinceHit = n % 7000;
        const auto hit = 0.8f * std::exp (-0.002f * (float) sinceHit) * (float) std::sin (0.07 * sinceHit);
        input.setSample (0, n, hit);
        input.setSample (1, n, 0.5f * hit);
    }

    bool skipped = false, moved = false;
    float largest = 0.0f;
    for (int start = 0; start < numSamples; start += testCase.blockSize)
    {
        const auto n = std::min (testCase.blockSize, numSamples - start);
        // From wake-up on, the same gains are set before every block; setting them again should
        // leave the curve as it is.
        if (start >= wakeUp)
            for (auto* shaper : { writing.get(), skipping.get() })
            {
                shaper->setFatGain (6.0f);
                shaper->setPunchGain (testCase.followCurveUsed ? 4.0f : 0.0f);
            }

        const auto block = juce::dsp::AudioBlock<const float> (input).getSubBlock ((size_t) start, (size_t) n);
        const auto written = writing->processContinuous (block);
        // FlatCurve::skipped lets this shaper return an empty curve while the curve would be flat.
        const auto other = skipping->processContinuous (block, TransientShaper::FlatCurve::skipped);

        if (start < wakeUp)
        {
            // The test only counts as meaningful if the skip really happened at least once before
            // wake-up.
            skipped = skipped || other.getNumSamples() == 0;
            continue;
        }

        // Once the gains are set, the skipping shaper must return a full curve of the same length.
        REQUIRE (other.getNumSamples() == written.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                largest = std::max (largest, std::abs (written.getSample (c, i) - other.getSample (c, i)));
                moved = moved || written.getSample (c, i) > 1.0f;
            }
    }

    CHECK (skipped);
    CHECK (moved);
    // The comparison is bit-exact, so the skipping shaper's states must have advanced exactly as
    // the writing shaper's did.
    CHECK (largest == 0.0f);
}
