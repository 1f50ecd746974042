/*
 * Catch2 unit tests for the gate processor and its level averager. A GateFixture builds a plugin
 * processor, connects a GateProcessor to that processor's parameter tree, and feeds audio block by
 * block through updateLookahead, averageLevel and processGate in that order. For each sample it
 * collects the output, the gain curve and the trigger curve. Most tests change settings either
 * through the tree, as a host would, or by calling parameterChanged directly, then call prepare
 * and run a detector signal and a main signal. Later tests drive the full chain of stages to check
 * that nothing allocates and that the gate keeps working while another thread changes parameters.
 */
#include <catch2/catch.hpp>

#include "core/PluginProcessor.h"
#include "dsp/GateProcessor.h"
#include "dsp/RmsAverager.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using ombrel::dsp::GateProcessor;
namespace config = ombrel::config;

namespace
{
// Used by followerCoefficient and by the sine used in the clip tests.
constexpr double pi = 3.14159265358979323846;

/** One-pole follower coefficient for a time in ms: exp(-2 pi 1000 / (fs t)). */
double followerCoefficient (double timeMs, double sampleRate)
{
    // Example: 10 ms at 44100 Hz gives exp(-6283.19 / 441000) = exp(-0.01425), about 0.98585. A
    // time of 0 gives -infinity in the exponent, so the coefficient is 0.
    return std::exp (-2.0 * pi * 1000.0 / (sampleRate * timeMs));
}

// Examples: -20 dB gives 0.1 and -6 dB gives about 0.501.
double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

std::vector<float> constant (int numSamples, float value) { return std::vector<float> ((size_t) numSamples, value); }

// Joins the parts in order. Tests use it to build step signals, such as a detector that is closed,
// then open, then closed again.
std::vector<float> concat (std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

/** A processor's parameter tree with a gate wired to it as the processor wires it. */
struct GateFixture
{
    // Defaults to 44100 Hz and 64-sample blocks. The gate is connected in the constructor, so its
    // settings hold the tree's current values before any test changes them.
    explicit GateFixture (double fs = 44100.0, int block = 64) : sampleRate (fs), blockSize (block)
    {
        gate.connectToParameters();
    }

    /** Sets a parameter through the tree, as the host or the editor would (raw value). */
    void set (const juce::String& id, float raw)
    {
        // getParameter gives null for an id the tree does not know. REQUIRE then stops the test
        // instead of letting it dereference null.
        auto* parameter = processor.mParameters.getParameter (id);
        REQUIRE (parameter != nullptr);
        // The raw value is mapped into the parameter's 0 to 1 range. setValueNotifyingHost then
        // makes the tree notify its listeners, and the connected gate is one of them.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
    }

    // The spec is the sample rate, the block size as the largest block, and two channels.
    void prepare() { gate.prepare ({ sampleRate, (juce::uint32) blockSize, 2 }); }

    /** A gate that switches as fast as it can, with no hold and a silent floor. */
    void fastGate()
    {
        // Range starts are the shortest attack and release times the tree allows.
        set (config::Gate::attack.id, config::Gate::attack.range.start);
        set (config::Gate::release.id, config::Gate::release.range.start);
        // These bypass the tree and reach the gate exactly as written. The floor test below
        // expects -200 dB to give a closed gain of exactly 0.
        gate.parameterChanged (config::Gate::hold.id, 0.0f);
        gate.parameterChanged (config::Gate::floor.id, -200.0f);
        // -20 dB is 0.1 linear. A detector at 1.0 opens the gate and silence closes it.
        set (config::Gate::threshold.id, -20.0f);
    }

    // Each vector holds one value per input sample, taken from channel 0.
    struct Result
    {
        std::vector<float> output, gain, trigger;
    };

    /** Runs a detector signal (both channels) and a main signal (both channels) through the
        lookahead update, the level averaging and the gate, block by block. A change may be
        applied before the block that starts at a given sample. */
    Result run (const std::vector<float>& detector, const std::vector<float>& main,
                int changeAt = -1, std::function<void()> change = {})
    {
        // Both signals are cut into blocks at the same offsets, so they must be the same length.
        REQUIRE (detector.size() == main.size());
        const auto numSamples = (int) main.size();
        // The output starts as a copy of main and is overwritten block by block. The gain and
        // trigger curves start at zero.
        Result result { main, std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };

        // The buffers hold one block. The last, shorter block is handled through a sub-block of n
        // samples.
        juce::AudioBuffer<float> detectorBuffer (2, blockSize), mainBuffer (2, blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            // The change only fires when a block starts exactly at changeAt. A changeAt that is
            // not a multiple of blockSize never fires.
            if (start == changeAt && change)
                change();

            // Example: 4000 samples in blocks of 64 leave a last block at sample 3968 with 32
            // samples.
            const auto n = std::min (blockSize, numSamples - start);
            for (int c = 0; c < 2; ++c)
            {
                // The same signal goes to both channels. The check at the end of the loop can then
                // require that the gate treated both channels alike.
                detectorBuffer.copyFrom (c, 0, detector.data() + start, n);
                mainBuffer.copyFrom (c, 0, main.data() + start, n);
            }

            const auto detectorBlock = juce::dsp::AudioBlock<float> (detectorBuffer).getSubBlock (0, (size_t) n);
            const auto mainBlock = juce::dsp::AudioBlock<float> (mainBuffer).getSubBlock (0, (size_t) n);

            // The order matters. averageLevel fills the averaged level from this block's detector,
            // and processGate then gates the main block against it.
            gate.updateLookahead();
            gate.averageLevel (detectorBlock);
            gate.processGate (mainBlock);

            std::copy_n (mainBuffer.getReadPointer (0), n, result.output.begin() + start);
            // The curves are read after processGate and cover only the first n samples of this
            // block.
            std::copy_n (gate.getGainCurve().getReadPointer (0), n, result.gain.begin() + start);
            std::copy_n (gate.getTriggerCurve().getReadPointer (0), n, result.trigger.begin() + start);

            for (int i = 0; i < n; ++i)
                REQUIRE (mainBuffer.getSample (1, i) == mainBuffer.getSample (0, i));
        }

        return result;
    }

    // The fields below are built in the order they are declared. processor exists, with its
    // parameter tree, before gate is built from that tree.
    double sampleRate;
    int blockSize;
    ombrel::BrimvaleAudioProcessor processor;
    GateProcessor gate { processor.mParameters };
};

// Searches from the end for an exact match and gives -1 if there is none. Tests use it to find the
// last sample whose trigger is 1.
int lastIndexOf (const std::vector<float>& values, float value)
{
    for (auto i = (int) values.size() - 1; i >= 0; --i)
        if (values[(size_t) i] == value)
            return i;
    return -1;
}

// Gives the first index at or after from whose value is strictly above threshold, or -1 if there
// is none.
int firstIndexAbove (const std::vector<float>& values, float threshold, int from = 0)
{
    for (auto i = from; i < (int) values.size(); ++i)
        if (values[(size_t) i] > threshold)
            return i;
    return -1;
}
} // namespace

//==============================================================================
TEST_CASE ("The level averager gives the mean magnitude of the last millisecond", "[gate][averager]")
{
    // Despite the name, the checks below expect the plain mean of absolute values over length
    // samples.
    ombrel::dsp::RmsAverager averager;
    // 48 samples is 1 ms at 48 kHz.
    constexpr int length = 48;
    averager.prepare (length);

    // A fixed seed makes the noise repeat on every run.
    juce::Random random (7);
    std::vector<float> input (5000), output (5000);
    for (auto& x : input)
        x = random.nextFloat() * 2.0f - 1.0f;

    averager.process (input.data(), output.data(), (int) input.size());

    // Stepping by 37, which does not divide 48, puts the checked samples at many different offsets
    // within the window.
    for (int i = 0; i < (int) input.size(); i += 37)
    {
        double sum = 0.0;
        // For the first 47 samples the sum covers fewer than length samples but is still divided
        // by length. The start therefore behaves as if it were preceded by zeros.
        for (int k = std::max (0, i - length + 1); k <= i; ++k)
            sum += std::abs (input[(size_t) k]);
        CHECK (output[(size_t) i] == Approx (sum / length).margin (1e-6));
    }

    // Catch2 runs the test case again from the top for each section. This averager therefore
    // starts out having already processed the 5000 noise samples.
    SECTION ("digital silence brings the average to exactly 0, however long the signal ran")
    {
        std::vector<float> longNoise (200000);
        // The values lie in [0.05, 0.95), so none is zero and the running total never passes
        // through zero on its own.
        for (auto& x : longNoise)
            x = random.nextFloat() * 0.9f + 0.05f;
        std::vector<float> scratch (longNoise.size());
        averager.process (longNoise.data(), scratch.data(), (int) longNoise.size());

        // Two full windows of zeros leave only silence in the window.
        std::vector<float> silence (2 * length, 0.0f), silent (silence.size());
        averager.process (silence.data(), silent.data(), (int) silence.size());
        // This is exact equality. Any rounding left over in a running total would fail it.
        CHECK (silent.back() == 0.0f);
    }

    SECTION ("a reset or a new preparation in the middle of a lap forgets that lap")
    {
        // Stop a few samples into a lap, so the lap's partial total is not 0.
        std::vector<float> loud (length + 5, 0.75f), scratch (loud.size());
        std::vector<float> silence (2 * length, 0.0f), silent (silence.size());

        // The unary plus turns each captureless lambda into a function pointer. That gives both
        // the same type, so they fit in one initializer list.
        for (auto restart : { +[] (ombrel::dsp::RmsAverager& a) { a.reset(); },
                              +[] (ombrel::dsp::RmsAverager& a) { a.prepare (length); } })
        {
            averager.process (loud.data(), scratch.data(), (int) loud.size());
            restart (averager);
            averager.process (silence.data(), silent.data(), (int) silence.size());
            // Every output must be exactly zero. No trace of the loud samples may remain after the
            // restart.
            CHECK (std::all_of (silent.begin(), silent.end(), [] (float y) { return y == 0.0f; }));
        }
    }

    SECTION ("sample by sample through a cursor, and in blocks of any length, it gives the same values")
    {
        // Block lengths that end before, on and after the lap boundary.
        ombrel::dsp::RmsAverager blocks, samples;
        // Two fresh averagers, independent of the one used above.
        blocks.prepare (length);
        samples.prepare (length);

        std::vector<float> byBlocks (input.size()), bySamples (input.size());
        size_t start = 0;
        // The lengths add up to 459, which is well inside the 5000-sample input.
        for (int blockLength : { 1, 47, 48, 49, 5, 96, 13, 200 })
        {
            // The min keeps the last block from running past the end of the input.
            const auto count = std::min ((size_t) blockLength, input.size() - start);
            blocks.process (input.data() + start, byBlocks.data() + start, (int) count);

            // Each block opens a cursor, steps it once per sample, and hands it back through
            // finish before the next block begins.
            auto cursor = samples.start();
            for (size_t i = start; i < start + count; ++i)
                bySamples[i] = cursor.step (input[i]);
            samples.finish (cursor);
            start += count;
        }

        for (size_t i = 0; i < start; ++i)
        {
            INFO ("sample " << i);
            // The floats must be bit-identical, not just close.
            REQUIRE (bySamples[i] == byBlocks[i]);
        }
    }

    SECTION ("a rate below 1 kHz still averages over at least one sample")
    {
        // A length of 0 is what (int) (0.001 * fs) gives for any rate below 1000 Hz.
        averager.prepare (0);
        CHECK (averager.getLength() == 1);
        const float x[] { -0.5f, 0.25f };
        float y[2];
        averager.process (x, y, 2);
        // With a length of 1, each output is the magnitude of its own input: |-0.5| = 0.5, then
        // 0.25.
        CHECK (y[0] == 0.5f);
        CHECK (y[1] == 0.25f);
    }
}

TEST_CASE ("The linked level is the signed maximum of the two detector channels", "[gate][averager]")
{
    GateFixture fixture;
    fixture.prepare();

    juce::AudioBuffer<float> detector (2, 4);
    const float left[] { 0.5f, -0.8f, -0.1f, 0.0f };
    const float right[] { -0.9f, -0.2f, 0.3f, -0.4f };
    detector.copyFrom (0, 0, left, 4);
    detector.copyFrom (1, 0, right, 4);

    // prepare has already run, so the linked level is built from this single 4-sample block.
    fixture.gate.averageLevel (juce::dsp::AudioBlock<float> (detector));

    // Per sample the larger signed value wins, not the larger magnitude. max(0.5, -0.9) = 0.5,
    // max(-0.8, -0.2) = -0.2, max(-0.1, 0.3) = 0.3, max(0.0, -0.4) = 0.0.
    const float expected[] { 0.5f, -0.2f, 0.3f, 0.0f };
    for (int i = 0; i < 4; ++i)
        CHECK (fixture.gate.getLinkedLevel().getSample (0, i) == expected[i]);
    CHECK (fixture.gate.getNumLevelSamples() == 4);

    // Read before any gate stage has run, the averaged level is already there.
    ombrel::dsp::RmsAverager reference;
    // 1 ms at the gate's sample rate, truncated: 44.1 becomes 44 samples at 44100 Hz.
    reference.prepare ((int) (0.001 * fixture.gate.getSpec().sampleRate));
    float averaged[4];
    // The reference averages the linked values. This confirms that linking happens before
    // averaging.
    reference.process (expected, averaged, 4);
    for (int i = 0; i < 4; ++i)
        CHECK (fixture.gate.getAveragedLevel().getSample (0, i) == averaged[i]);
}

//==============================================================================
TEST_CASE ("The trigger opens above the threshold and closes below threshold minus return", "[gate][hysteresis]")
{
    // Each segment is a steady detector level and the trigger state expected once that level has
    // settled.
    struct Segment
    {
        float level;
        bool open;
    };
    struct Case
    {
        float thresholdDb, returnDb;
        std::vector<Segment> segments;
    };

    // Threshold -20 dB = 0.1; return 6 dB puts the close level at 0.0501.
    const Case cases[] {
        { -20.0f, 6.0f, { { 0.2f, true }, { 0.07f, true }, { 0.03f, false }, { 0.07f, false }, { 0.2f, true }, { 0.07f, true } } },
        { -20.0f, 0.0f, { { 0.2f, true }, { 0.09f, false }, { 0.11f, true } } },
        // At -100 dB any level above silence opens.
        { -100.0f, 0.0f, { { 0.0f, false }, { 1.0e-6f, true }, { 0.0f, false } } },
        // A return of 100 dB only closes on digital silence.
        { -20.0f, 100.0f, { { 0.2f, true }, { 1.0e-7f, true }, { 0.0f, false } } },
    };

    for (const auto& c : cases)
    {
        GateFixture fixture;
        // Set directly on the gate, before prepare.
        fixture.gate.parameterChanged (config::Gate::threshold.id, c.thresholdDb);
        fixture.gate.parameterChanged (config::Gate::thresholdReturn.id, c.returnDb);
        fixture.prepare();

        constexpr int segmentLength = 1000;
        std::vector<float> detector;
        for (const auto& s : c.segments)
        {
            // Alternating sign: the averaged magnitude is the level itself.
            for (int i = 0; i < segmentLength; ++i)
                detector.push_back ((i % 2 == 0 ? 1.0f : -1.0f) * s.level);
        }

        // The main signal is silent. Only the trigger curve is inspected.
        const auto result = fixture.run (detector, constant ((int) detector.size(), 0.0f));

        for (size_t s = 0; s < c.segments.size(); ++s)
        {
            INFO ("threshold " << c.thresholdDb << " return " << c.returnDb << " segment " << s);
            // Past the 1 ms averaging window the state is settled for the whole segment.
            const auto from = (int) s * segmentLength + 100;
            const auto to = (int) (s + 1) * segmentLength;
            const auto expected = c.segments[s].open ? 1.0f : 0.0f;
            // The trigger must be exactly 1 or exactly 0 throughout each settled range.
            CHECK (std::all_of (result.trigger.begin() + from, result.trigger.begin() + to, [&] (float t) { return t == expected; }));
        }
    }
}

TEST_CASE ("Hold keeps the gate open for the hold time in samples after the last trigger", "[gate][hold]")
{
    // Each GENERATE multiplies the runs, so this case runs 2 × 4 = 8 times.
    const auto fs = GENERATE (44100.0, 48000.0);
    const auto holdMs = GENERATE (0.0f, 1.0f, 10.0f, 37.5f);

    GateFixture fixture (fs);
    fixture.fastGate();
    fixture.gate.parameterChanged (config::Gate::hold.id, holdMs);
    fixture.prepare();

    // 300 samples that trigger the gate, then a long silence in which the hold and the release
    // play out.
    const auto detector = concat ({ constant (300, 1.0f), constant (4000, 0.0f) });
    const auto result = fixture.run (detector, constant ((int) detector.size(), 0.0f));

    const auto lastTrigger = lastIndexOf (result.trigger, 1.0f);
    REQUIRE (lastTrigger > 0);

    int held = 0;
    // With fastGate's shortest release, the gain stays above 0.5 only while the hold lasts. The
    // loop counts those samples after the last trigger.
    while (result.gain[(size_t) (lastTrigger + 1 + held)] > 0.5f)
        ++held;

    INFO ("fs " << fs << " hold " << holdMs);
    // Examples: 37.5 ms at 44100 Hz is 1653.75, so 1653 samples; 10 ms at 48000 Hz is 480. The
    // small 1e-9 keeps a product that should be whole from truncating to one less when floating
    // point lands just below it.
    CHECK (held == (int) std::floor (holdMs * fs / 1000.0 + 1.0e-9));
    // The gate is shut right after the hold, not merely fading.
    CHECK (result.gain[(size_t) (lastTrigger + held + 2)] < 1.0e-3f);
}

TEST_CASE ("A fresh gate is closed before anything triggers it", "[gate][hold]")
{
    GateFixture fixture;
    fixture.gate.parameterChanged (config::Gate::floor.id, -200.0f);
    fixture.prepare();

    const auto result = fixture.run (constant (2000, 0.0f), constant (2000, 0.0f));
    // The detector is silent and the floor is silent. A gain of exactly 0 everywhere means the
    // gate starts closed, with no fade from open.
    CHECK (*std::max_element (result.gain.begin(), result.gain.end()) == 0.0f);
}

//==============================================================================
namespace
{
/** Opens the gate fully for a while, then lets it release; returns the gain curve from the
    last open sample on. */
std::vector<float> releaseCurve (GateFixture& fixture, int releaseSamples)
{
    // 3000 samples at full level fully open the gate before the release begins.
    const auto detector = concat ({ constant (3000, 1.0f), constant (releaseSamples, 0.0f) });
    const auto result = fixture.run (detector, constant ((int) detector.size(), 0.0f));
    const auto lastTrigger = lastIndexOf (result.trigger, 1.0f);
    REQUIRE (lastTrigger > 0);
    // Index 0 of the returned curve is the last open sample.
    return { result.gain.begin() + lastTrigger, result.gain.end() };
}

/** Expected release: c A + (1 - c) B, both one-pole decays from 1. */
void checkRelease (const std::vector<float>& gain, double curve, double releaseMs, double fs, int numSamples)
{
    // The curve percentage is inverted. 0 % gives c = 1, which is follower A alone; 100 % gives c
    // = 0, which is follower B alone.
    const auto c = 1.0 - curve / 100.0;
    // At c = 1 the time is divided by 10, which is the ten times faster release. At c = 0.5 it is
    // divided by 5.5.
    const auto coefficientA = followerCoefficient (releaseMs * 1.58 / (1.0 + 9.0 * c), fs);
    // Follower B always uses the full scaled release time, whatever the curve.
    const auto coefficientB = followerCoefficient (releaseMs * 1.58, fs);

    REQUIRE ((int) gain.size() > numSamples);
    for (int k = 0; k < numSamples; ++k)
    {
        // At k = 0 the expected value is c + (1 - c) = 1, the gain at the last open sample.
        const auto expected = c * std::pow (coefficientA, k) + (1.0 - c) * std::pow (coefficientB, k);
        INFO ("sample " << k << " curve " << curve << " release " << releaseMs);
        // The follower's float coefficient drifts from the exact decay by about 3e-8 per sample.
        REQUIRE (gain[(size_t) k] == Approx (expected).epsilon (5.0e-4).margin (2.0e-6));
    }
}
} // namespace

TEST_CASE ("Curve blends a ten times faster release into the full release", "[gate][release]")
{
    // 0 %: follower A alone (release / 10); 100 %: follower B alone; 50 %: half of each.
    const auto curve = GENERATE (0.0f, 50.0f, 100.0f);
    constexpr float releaseMs = 40.0f;

    GateFixture fixture;
    fixture.fastGate();
    fixture.gate.parameterChanged (config::Gate::release.id, releaseMs);
    fixture.set (config::Macro::curve.id, curve);
    fixture.prepare();

    // 6000 release samples are recorded, and the first 5000 are checked.
    const auto gain = releaseCurve (fixture, 6000);
    checkRelease (gain, curve, releaseMs, fixture.sampleRate, 5000);
}

TEST_CASE ("Synced release lasts the division at the host tempo", "[gate][release][sync]")
{
    struct Case
    {
        // A division name, its length in quarter notes, and the host tempo to test it at.
        const char* division;
        float beats, tempo;
    };
    // A division in beats (quarter notes) lasts beats x 60000 / tempo ms.
    const Case cases[] { { "1/4", 1.0f, 120.0f }, { "1 bar", 4.0f, 240.0f }, { "1/8", 0.5f, 60.0f }, { "1/16 t", 1.0f / 6.0f, 100.0f } };

    for (const auto& c : cases)
    {
        GateFixture fixture;
        fixture.fastGate();
        fixture.set (config::Macro::curve.id, 100.0f);
        fixture.set (config::Gate::syncSwitch.id, 1.0f);
        // The division is chosen by its position in SyncDivisionsNames, set through the tree.
        fixture.set (config::Gate::releaseSync.id, (float) config::Gate::SyncDivisionsNames.indexOf (c.division));
        // The tempo is set before prepare, and the release takes its length from it.
        fixture.gate.setTempo (c.tempo);
        fixture.prepare();

        // Example: 1/4 at 120 bpm is 1 × 60000 / 120 = 500 ms.
        const auto releaseMs = c.beats * 60000.0 / c.tempo;
        INFO (c.division << " at " << c.tempo << " bpm = " << releaseMs << " ms");
        const auto gain = releaseCurve (fixture, 8000);
        // A curve of 100 leaves only follower B, so the shape depends on the synced time alone.
        checkRelease (gain, 100.0, releaseMs, fixture.sampleRate, 7000);
    }

    SECTION ("a quarter note at 120 bpm releases like a plain 500 ms release")
    {
        // The synced fixture never sets a tempo, so it runs at the default of 120 bpm, which the
        // tempo test confirms.
        GateFixture synced, plain;
        for (auto* f : { &synced, &plain })
        {
            f->fastGate();
            f->set (config::Macro::curve.id, 100.0f);
        }
        synced.set (config::Gate::syncSwitch.id, 1.0f);
        synced.set (config::Gate::releaseSync.id, (float) config::Gate::SyncDivisionsNames.indexOf ("1/4"));
        plain.gate.parameterChanged (config::Gate::release.id, 500.0f);
        synced.prepare();
        plain.prepare();

        // This compares whole vectors exactly. The synced and plain paths must give bit-identical
        // gains.
        CHECK (releaseCurve (synced, 5000) == releaseCurve (plain, 5000));
    }
}

TEST_CASE ("A host tempo of 0, negative or not finite keeps the last valid tempo", "[gate][release][sync]")
{
    // Five runs, one for each invalid tempo.
    const auto invalid = GENERATE (0.0f, -120.0f, std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());

    GateFixture fixture;
    // A new gate starts at 120 bpm.
    CHECK (fixture.gate.getTempo() == 120.0f);
    fixture.gate.setTempo (invalid);
    CHECK (fixture.gate.getTempo() == 120.0f);

    fixture.gate.setTempo (90.0f);
    fixture.gate.setTempo (invalid);
    CHECK (fixture.gate.getTempo() == 90.0f);

    // The synced release still ends: a sixteenth at 90 bpm is 166.7 ms.
    fixture.fastGate();
    fixture.set (config::Macro::curve.id, 100.0f);
    fixture.set (config::Gate::syncSwitch.id, 1.0f);
    fixture.set (config::Gate::releaseSync.id, (float) config::Gate::SyncDivisionsNames.indexOf ("1/16"));
    fixture.prepare();

    // One second of release at 44100 Hz, which is about six times the 166.7 ms division.
    const auto gain = releaseCurve (fixture, 44100);
    checkRelease (gain, 100.0, 60000.0 / 90.0 / 4.0, fixture.sampleRate, 2000);
    // By the end of that second the gain must have fallen below 1e-4.
    CHECK (gain.back() < 1.0e-4f);
}

//==============================================================================
TEST_CASE ("Floor sets the level of the closed gate", "[gate][floor]")
{
    struct Case
    {
        float floorDb;
        double closedGain;
    };
    // Both -200 and -300 dB must give a closed gain of exactly 0, not a tiny non-zero value. 0 dB
    // gives a gain of 1, so a closed gate still passes the full signal.
    const Case cases[] { { -200.0f, 0.0 }, { -300.0f, 0.0 }, { -40.0f, dbToGain (-40.0) }, { -6.0f, dbToGain (-6.0) }, { 0.0f, 1.0 } };

    for (const auto& c : cases)
    {
        GateFixture fixture;
        fixture.fastGate();
        fixture.gate.parameterChanged (config::Gate::floor.id, c.floorDb);
        fixture.prepare();

        // Closed, open, closed again; the main signal is noise.
        const auto detector = concat ({ constant (3000, 0.0f), constant (3000, 1.0f), constant (3000, 0.0f) });
        juce::Random random (3);
        std::vector<float> main (detector.size());
        for (auto& x : main)
            x = random.nextFloat() * 2.0f - 1.0f;

        // The noise is the main signal, so the output shows what the gain does to real audio.
        const auto result = fixture.run (detector, main);
        INFO ("floor " << c.floorDb);

        // Checking stops at sample 2900, short of the step at 3000.
        for (int i = 0; i < 2900; ++i)
            REQUIRE (result.gain[(size_t) i] == Approx (c.closedGain).margin (1.0e-7));
        // From sample 3500 on, the gate has had time to open fully.
        for (int i = 3500; i < 6000; ++i)
            REQUIRE (result.gain[(size_t) i] == Approx (1.0).margin (1.0e-6));

        // At a 0 dB floor, the gain is 1 whether the gate is open or closed.
        if (c.floorDb == 0.0f)
        {
            // No effect at all: the output is the input, delayed by the fixed latency.
            for (size_t i = 441; i < main.size(); ++i)
                REQUIRE (result.output[i] == main[i - 441]);
        }
        else if (c.closedGain == 0.0)
        {
            // The closed gate is silent: nothing of the first 2900 samples comes out.
            for (size_t i = 441; i < 441 + 2900; ++i)
                REQUIRE (result.output[i] == 0.0f);
        }
    }
}

TEST_CASE ("Flip inverts the gate: open passes the floor, closed passes full level", "[gate][flip]")
{
    struct Case
    {
        bool flip;
        double openGain, closedGain;
    };
    // A floor of -20 dB is a linear gain of 0.1.
    const auto floorGain = dbToGain (-20.0);
    // Flip swaps the open and closed gains.
    const Case cases[] { { false, 1.0, floorGain }, { true, floorGain, 1.0 } };

    for (const auto& c : cases)
    {
        GateFixture fixture;
        fixture.fastGate();
        fixture.set (config::Gate::floor.id, -20.0f);
        fixture.set (config::Gate::flip.id, c.flip ? 1.0f : 0.0f);
        fixture.prepare();

        const auto detector = concat ({ constant (2000, 1.0f), constant (2000, 0.0f) });
        const auto result = fixture.run (detector, constant (4000, 0.5f));
        INFO ("flip " << c.flip);

        // Each range skips the first 200 samples after a step, so the checks start after the gate
        // has settled.
        for (int i = 200; i < 2000; ++i)
            REQUIRE (result.gain[(size_t) i] == Approx (c.openGain).margin (1.0e-6));
        for (int i = 2200; i < 4000; ++i)
            REQUIRE (result.gain[(size_t) i] == Approx (c.closedGain).margin (1.0e-6));
        // The steady 0.5 input ends scaled by the closed gain.
        CHECK (result.output[3999] == Approx (0.5 * c.closedGain).margin (1.0e-6));
    }

    SECTION ("with a silent floor the flipped gate is exactly 1 - envelope")
    {
        GateFixture fixture;
        fixture.fastGate();
        fixture.set (config::Gate::flip.id, 1.0f);
        fixture.prepare();

        const auto result = fixture.run (concat ({ constant (2000, 1.0f), constant (2000, 0.0f) }), constant (4000, 0.5f));
        // Here the detector is on, so the envelope is 1 and the flipped gain is 0. At sample 3000
        // the detector is silent and the gain is 1.
        CHECK (result.gain[1000] == Approx (0.0).margin (1.0e-6));
        CHECK (result.gain[3000] == Approx (1.0).margin (1.0e-6));
    }
}

TEST_CASE ("Output gain scales the gated signal and mutes at -100 dB", "[gate][gain]")
{
    struct Case
    {
        float db;
        double gain;
    };
    const Case cases[] { { -6.0f, dbToGain (-6.0) }, { -48.0f, dbToGain (-48.0) }, { 0.0f, 1.0 } };

    for (const auto& c : cases)
    {
        GateFixture fixture;
        // A 0 dB floor makes the gate's gain 1, so only the output gain scales the signal.
        fixture.set (config::Gate::floor.id, 0.0f);
        fixture.set (config::Transients::outputGain.id, c.db);
        fixture.prepare();

        const auto result = fixture.run (constant (2000, 0.0f), constant (2000, 0.8f));
        // By sample 1999 the 441-sample latency has passed, so the output is the steady 0.8 times
        // the expected gain.
        CHECK (result.output[1999] == Approx (0.8 * c.gain).epsilon (1.0e-6));
    }

    GateFixture muted;
    // -100 dB is expected to mute exactly, giving an output of 0 rather than 0.8 × 1e-5.
    muted.gate.parameterChanged (config::Transients::outputGain.id, -100.0f);
    muted.gate.parameterChanged (config::Gate::floor.id, 0.0f);
    muted.prepare();
    CHECK (muted.run (constant (2000, 0.0f), constant (2000, 0.8f)).output[1999] == 0.0f);
}

//==============================================================================
namespace
{
/** Where a unit impulse at the given input position comes out, or -1. */
int impulseDelay (GateFixture& fixture, int position, int length)
{
    // The detector stays silent. The test using this sets a 0 dB floor, so only the delay shapes
    // the output.
    auto main = constant (length, 0.0f);
    main[(size_t) position] = 1.0f;
    const auto result = fixture.run (constant (length, 0.0f), main);
    // Whatever earlier runs left in the delay lines comes out before the impulse's position.
    const auto out = firstIndexAbove (result.output, 0.5f, position);
    // The delay is measured from the position of the impulse, not from the start of this run.
    return out < 0 ? -1 : out - position;
}
} // namespace

TEST_CASE ("The gate path always delays by the 10 ms latency", "[gate][lookahead]")
{
    // Together with the next line this gives 3 × 3 = 9 runs.
    const auto fs = GENERATE (44100.0, 48000.0, 96000.0);
    const auto lookaheadMs = GENERATE (0.0f, 2.5f, 10.0f);

    // 128-sample blocks are used here instead of the default 64.
    GateFixture fixture (fs, 128);
    fixture.set (config::Gate::floor.id, 0.0f);
    fixture.set (config::Gate::lookAhead.id, lookaheadMs);
    fixture.prepare();

    // This gives 441, 480 and 960 samples at the three rates.
    const auto latency = (int) (fs * 0.010000000707805157);
    INFO ("fs " << fs << " lookahead " << lookaheadMs);
    CHECK (fixture.gate.getLatencySamples() == latency);
    // Example: 2.5 ms at 44100 Hz is 110.25, so 110 samples.
    CHECK (fixture.gate.getLookaheadSamples() == (int) std::floor (lookaheadMs * fs / 1000.0 + 1.0e-9));
    // The impulse comes out after the full latency, whatever the lookahead.
    CHECK (impulseDelay (fixture, 300, 2000) == latency);
    CHECK (latency == juce::roundToInt (fs / 100.0));
}

TEST_CASE ("Changing the lookahead during playback inserts silence and keeps the total delay", "[gate][lookahead]")
{
    struct Case
    {
        float fromMs, toMs;
    };
    const Case cases[] { { 0.0f, 10.0f }, { 10.0f, 0.0f }, { 0.0f, 5.0f }, { 7.0f, 2.0f } };
    constexpr double fs = 44100.0;

    for (const auto& c : cases)
    {
        GateFixture fixture (fs, 64);
        fixture.set (config::Gate::floor.id, 0.0f);
        fixture.set (config::Gate::lookAhead.id, c.fromMs);
        fixture.prepare();

        // A steady non-zero signal: after the first 441 samples, every zero was inserted.
        constexpr int switchAt = 64 * 20;
        // The change fires at the block that starts at sample 1280, which is a multiple of 64, so
        // it does fire.
        const auto result = fixture.run (constant (4000, 0.0f), constant (4000, 1.0f), switchAt,
                                         [&] { fixture.set (config::Gate::lookAhead.id, c.toMs); });

        const auto samples = [] (float ms) { return (int) std::floor (ms * fs / 1000.0 + 1.0e-9); };
        // Examples: 0 to 10 ms inserts 441 samples; 7 to 2 ms inserts 308 - 88 = 220; 0 to 5 ms
        // inserts 220.
        const auto inserted = std::abs (samples (c.toMs) - samples (c.fromMs));
        // The input is a steady 1.0, so every zero after the initial 441 must be inserted silence.
        const auto zeros = std::count (result.output.begin() + 441, result.output.end(), 0.0f);

        INFO (c.fromMs << " ms -> " << c.toMs << " ms");
        CHECK (zeros == inserted);
        // No zeros may appear before the switch.
        CHECK (std::count (result.output.begin() + 441, result.output.begin() + switchAt, 0.0f) == 0);
        CHECK (fixture.gate.getAppliedLookahead() == c.toMs);
        CHECK (fixture.gate.getLookaheadSamples() == samples (c.toMs));
        // After the switch, the total delay is back to 441.
        CHECK (impulseDelay (fixture, 500, 2000) == 441);
    }

    SECTION ("the two delays add up to the latency after any sequence of changes")
    {
        GateFixture fixture (fs, 64);
        fixture.set (config::Gate::floor.id, 0.0f);
        fixture.prepare();
        juce::Random random (11);

        for (int block = 0; block < 200; ++block)
        {
            // Values are drawn from [-1, 11) ms, so some fall outside the parameter's range.
            fixture.gate.parameterChanged (config::Gate::lookAhead.id, random.nextFloat() * 12.0f - 1.0f);
            // One block of steady signal per change, so each change takes effect before the delay
            // is measured.
            fixture.run (constant (64, 0.0f), constant (64, 0.1f));
            INFO ("block " << block << ", lookahead " << fixture.gate.getLookaheadSamples() << " samples");
            // impulseDelay runs another 1000 samples. Anything left in the delay lines comes out
            // before the impulse.
            REQUIRE (impulseDelay (fixture, 100, 1000) == 441);
        }

        // A value outside the range is limited to 0 to 10 ms.
        fixture.gate.parameterChanged (config::Gate::lookAhead.id, 25.0f);
        fixture.run (constant (64, 0.0f), constant (64, 0.1f));
        // 441 samples is the 10 ms limit at 44100 Hz.
        CHECK (fixture.gate.getLookaheadSamples() == 441);
        CHECK (impulseDelay (fixture, 100, 1000) == 441);
    }
}

TEST_CASE ("Lookahead lets the gain act before the audio it was measured on", "[gate][lookahead]")
{
    GateFixture fixture (44100.0, 64);
    fixture.fastGate();
    fixture.set (config::Gate::lookAhead.id, 10.0f);
    fixture.prepare();

    // A step of 1.0 at sample 1000 keys the gate; with 10 ms lookahead the step itself passes
    // at full level instead of losing its start to the attack and the averaging.
    const auto signal = concat ({ constant (1000, 0.0f), constant (1000, 1.0f) });
    // The same step is both the detector and the main signal.
    const auto result = fixture.run (signal, signal);
    // Sample 1441 is where the step's first sample comes out after the 441-sample latency.
    CHECK (result.output[1000 + 441] == Approx (1.0f).margin (1.0e-4));

    GateFixture late (44100.0, 64);
    late.fastGate();
    late.prepare();
    // Without lookahead, the gate is still closed when the step's first sample comes out. The
    // fastGate floor makes that sample exactly 0.
    CHECK (late.run (signal, signal).output[1000 + 441] == 0.0f);
}

//==============================================================================
TEST_CASE ("Output clip: off, auto limiter and hard clip", "[gate][clip]")
{
    // This section only uses clip, so no other gate stage runs on these buffers.
    GateFixture fixture (48000.0, 128);
    fixture.prepare();

    // Each call copies the input into a new buffer and clips it in 128-sample pieces. The
    // clipper's state carries over between calls within a section.
    const auto runClip = [&] (const std::vector<float>& input)
    {
        juce::AudioBuffer<float> buffer (2, (int) input.size());
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input.data(), (int) input.size());

        juce::dsp::AudioBlock<float> block (buffer);
        for (size_t start = 0; start < input.size(); start += 128)
            fixture.gate.clip (block.getSubBlock (start, std::min<size_t> (128, input.size() - start)));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            REQUIRE (buffer.getSample (1, i) == buffer.getSample (0, i));
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    };

    std::vector<float> sine (4800);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 1.5f * (float) std::sin (2.0 * pi * 220.0 * (double) i / 48000.0);

    SECTION ("\"auto\" brings a +6 dBFS square exactly to 0 dBFS")
    {
        // Clip type 1 is the auto limiter.
        fixture.set (config::Transients::outputClipType.id, 1.0f);
        const auto amplitude = (float) dbToGain (6.0);
        std::vector<float> square (4800);
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = (i / 50) % 2 == 0 ? amplitude : -amplitude;

        for (auto y : runClip (square))
            REQUIRE (std::abs (y) == Approx (1.0f).margin (1.0e-6));
    }

    SECTION ("\"auto\" recovers with a 4 ms release and leaves quiet audio alone")
    {
        fixture.set (config::Transients::outputClipType.id, 1.0f);
        // 10 samples at 2.0 (+6.02 dB), then a long stretch at 0.5 that needs no limiting.
        const auto input = concat ({ constant (10, 2.0f), constant (2000, 0.5f) });
        const auto output = runClip (input);

        const auto overshootDb = 20.0 * std::log10 (2.0);
        const auto release = followerCoefficient (4.0, 48000.0);
        for (int k = 0; k < 2000; ++k)
        {
            // The reduction in dB decays by the 4 ms coefficient, about 0.9678 at 48 kHz, once per
            // sample. k + 1 is used because sample 10 is one step past the overshoot. Example: the
            // first quiet sample is about 0.5 × 10^(-5.826/20), which is about 0.256.
            const auto gain = std::pow (10.0, -overshootDb * std::pow (release, k + 1) / 20.0);
            REQUIRE (output[(size_t) (10 + k)] == Approx (0.5 * gain).epsilon (1.0e-4));
        }

        const auto quiet = constant (500, 0.99f);
        // Quiet input must come out bit-identical.
        CHECK (runClip (quiet) == quiet);
    }

    SECTION ("\"clip\" clamps to [-1, 1]")
    {
        // Clip type 2 is the hard clip.
        fixture.set (config::Transients::outputClipType.id, 2.0f);
        const auto output = runClip (sine);
        for (size_t i = 0; i < sine.size(); ++i)
            REQUIRE (output[i] == juce::jlimit (-1.0f, 1.0f, sine[i]));
    }

    SECTION ("\"off\" leaves the signal alone")
    {
        // Clip type 0 turns clipping off.
        fixture.set (config::Transients::outputClipType.id, 0.0f);
        CHECK (runClip (sine) == sine);
    }
}

//==============================================================================
TEST_CASE ("Spike and Dynamics multiply the signal by their shapers' gain curves", "[gate][shaper]")
{
    // 9600 samples in 128-sample blocks make exactly 75 blocks, so getSubBlock never runs past the
    // end.
    constexpr double fs = 48000.0;
    constexpr int block = 128;

    // A burst after silence: onsets raise the gain.
    std::vector<float> burst (9600, 0.0f);
    juce::Random random (5);
    // 50 ms of silence, then noise within ±0.5. The start of the noise is the onset that the
    // shapers react to.
    for (size_t i = 2400; i < burst.size(); ++i)
        burst[i] = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;

    // Runs the burst through either shapeDetector or shapeMain and gives the largest
    // output-to-input ratio.
    const auto maxGainOf = [&] (GateFixture& fixture, bool detector)
    {
        fixture.prepare();
        juce::AudioBuffer<float> buffer (2, (int) burst.size());
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, burst.data(), (int) burst.size());

        juce::dsp::AudioBlock<float> all (buffer);
        for (size_t start = 0; start < burst.size(); start += block)
        {
            auto part = all.getSubBlock (start, block);
            if (detector)
                fixture.gate.shapeDetector (part);
            else
                fixture.gate.shapeMain (part);
        }

        double maxGain = 0.0;
        bool unchanged = true;
        for (size_t i = 0; i < burst.size(); ++i)
        {
            unchanged = unchanged && buffer.getSample (0, (int) i) == burst[i];
            // Samples whose magnitude is 1e-3 or less are skipped, so tiny inputs cannot produce
            // huge ratios.
            if (std::abs (burst[i]) > 1.0e-3f)
                maxGain = std::max (maxGain, (double) buffer.getSample (0, (int) i) / burst[i]);
        }
        // Gives exactly 1.0 only when no sample changed at all.
        return unchanged ? 1.0 : maxGain;
    };

    SECTION ("at zero amounts both stages pass the signal untouched")
    {
        GateFixture fixture (fs, block);
        CHECK (maxGainOf (fixture, true) == 1.0);
        CHECK (maxGainOf (fixture, false) == 1.0);
    }

    SECTION ("spike 100 % boosts onsets by up to 24 dB")
    {
        GateFixture fixture (fs, block);
        fixture.set (config::Gate::spike.id, 100.0f);
        // A spike of 100 maps to 100 × 0.24 = 24 dB.
        CHECK (fixture.gate.getSettings().spikeGainDb == Approx (24.0f));
        const auto gain = maxGainOf (fixture, true);
        CHECK (gain > 2.0);
        // 24 dB is about 15.85 linear. The small factor allows for float rounding.
        CHECK (gain <= dbToGain (24.0) * 1.0001);
    }

    SECTION ("fat 100 % boosts onsets; the Dynamics switch turns it off")
    {
        GateFixture on (fs, block), off (fs, block);
        for (auto* f : { &on, &off })
            f->set (config::Transients::fat.id, 100.0f);
        // With the Dynamics switch off, fat has no effect even at 100 %.
        off.set (config::Macro::transientSwitch.id, 0.0f);

        const auto gain = maxGainOf (on, false);
        CHECK (gain > 2.0);
        CHECK (gain <= dbToGain (24.0) * 1.0001);
        CHECK (maxGainOf (off, false) == 1.0);
    }
}

TEST_CASE ("Listen and equaliser solo make the detector replace the main signal", "[gate][listen]")
{
    GateFixture fixture;
    CHECK_FALSE (fixture.gate.isListening());

    fixture.set (config::Gate::sidechainListen.id, 1.0f);
    // A listen value of 1 reads back unchanged.
    CHECK (fixture.gate.getListen() == 1.0f);
    CHECK (fixture.gate.isListening());

    fixture.set (config::Gate::sidechainListen.id, 0.0f);
    CHECK_FALSE (fixture.gate.isListening());

    // The editor's parameters share the gate's tree. Setting solo makes the gate report listening
    // even while listen is 0.
    ombrel::node_graph::gui::NodeGraphParameters editor (fixture.processor.mParameters);
    editor.getSoloValue() = true;
    CHECK (fixture.gate.isListening());
}

//==============================================================================
namespace
{
double skewed (double start, double end, double skew, double proportion)
{
    // Computes start + (end - start) × proportion^(1/skew). Example: 20 to 400 with skew 0.7 at
    // 0.5 gives 20 + 380 × 0.3715, about 161.2.
    return start + (end - start) * std::exp (std::log (proportion) / skew);
}
} // namespace

TEST_CASE ("A gate connected to the tree holds every parameter's value at once", "[gate][parameters]")
{
    using namespace config;

    SECTION ("defaults")
    {
        // Nothing is set, so each value comes from its tree default.
        GateFixture fixture;
        const auto s = fixture.gate.getSettings();

        CHECK (s.attackMs == Gate::attack.defaultValue);
        CHECK (s.holdMs == Gate::hold.defaultValue);
        CHECK (s.releaseMs == Gate::release.defaultValue);
        CHECK (s.releaseSyncIndex == Gate::releaseSync.defaultValue);
        CHECK (s.syncOn == Gate::syncSwitch.defaultValue);
        CHECK (s.thresholdDb == Gate::threshold.defaultValue);
        CHECK (s.returnDb == Gate::thresholdReturn.defaultValue);
        CHECK (s.floorDb == Gate::floor.defaultValue);
        CHECK (s.listen == 0.0f);
        CHECK (s.lookaheadMs == Gate::lookAhead.defaultValue);
        CHECK (s.flip == 0.0f);
        // The curve is stored inverted, as 1 - percent / 100.
        CHECK (s.curve == Approx (1.0 - Macro::curve.defaultValue / 100.0));
        CHECK (s.transientsAmount == Approx (Macro::transients.defaultValue / 100.0));
        CHECK (s.transientsOn == 1.0f);
        CHECK (s.fat == Approx (Transients::fat.defaultValue / 100.0));
        CHECK (s.punch == Approx (Transients::punch.defaultValue / 100.0));
        // The spike gain is stored in dB as percent × 0.24.
        CHECK (s.spikeGainDb == Approx (Gate::spike.defaultValue * 0.24));
        CHECK (s.speedMs == Approx (20.0));
        CHECK (s.durationMs == Approx (100.0));
        CHECK (s.outputGain == Approx (dbToGain (Transients::outputGain.defaultValue)));
        // 120 bpm is the gate's starting tempo.
        CHECK (s.tempo == 120.0f);
    }

    SECTION ("values set before the gate existed")
    {
        // This processor has no gate yet while its parameters are set.
        ombrel::BrimvaleAudioProcessor processor;
        const auto set = [&] (const juce::String& id, float raw)
        {
            auto* p = processor.mParameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (raw));
        };

        set (Gate::attack.id, 12.0f);
        set (Gate::hold.id, 250.0f);
        set (Gate::release.id, 800.0f);
        set (Gate::releaseSync.id, 7.0f);
        set (Gate::syncSwitch.id, 1.0f);
        set (Gate::threshold.id, -33.0f);
        set (Gate::thresholdReturn.id, 9.0f);
        set (Gate::floor.id, -61.0f);
        set (Gate::sidechainListen.id, 1.0f);
        set (Gate::spike.id, 50.0f);
        set (Gate::flip.id, 1.0f);
        set (Gate::lookAhead.id, 4.0f);
        set (Macro::curve.id, 30.0f);
        set (Macro::transients.id, 50.0f);
        set (Macro::transientSwitch.id, 1.0f);
        set (Transients::fat.id, 40.0f);
        set (Transients::punch.id, 80.0f);
        set (Transients::speed.id, 50.0f);
        set (Transients::sustainDuration.id, 25.0f);
        set (Transients::outputGain.id, -12.0f);

        // connectToParameters must read the values that are already in the tree.
        GateProcessor gate (processor.mParameters);
        gate.connectToParameters();
        const auto s = gate.getSettings();

        CHECK (s.attackMs == Approx (12.0));
        CHECK (s.holdMs == Approx (250.0));
        // A looser tolerance is used for the release value.
        CHECK (s.releaseMs == Approx (800.0).epsilon (1.0e-4));
        CHECK (s.releaseSyncIndex == 7.0f);
        CHECK (s.syncOn);
        CHECK (s.thresholdDb == Approx (-33.0));
        CHECK (s.returnDb == Approx (9.0));
        CHECK (s.floorDb == Approx (-61.0));
        CHECK (s.listen == 1.0f);
        CHECK (s.spikeGainDb == Approx (12.0));
        CHECK (s.flip == 1.0f);
        CHECK (s.lookaheadMs == Approx (4.0));
        CHECK (s.curve == Approx (0.7));
        CHECK (s.transientsAmount == Approx (0.5));
        CHECK (s.transientsOn == 1.0f);
        CHECK (s.fat == Approx (0.4));
        CHECK (s.punch == Approx (0.8));
        // 24 dB x amount x on x control.
        CHECK (s.fatGainDb == Approx (24.0 * 0.5 * 0.4));
        // 24 × 0.5 × 0.8 = 9.6 dB, and the fat gain above works out to 4.8 dB.
        CHECK (s.punchGainDb == Approx (24.0 * 0.5 * 0.8));
        // A raw speed of 50 is expected to sit at proportion 0.5 of 20 to 400 ms with skew 0.7,
        // about 161.2 ms.
        CHECK (s.speedMs == Approx (skewed (20.0, 400.0, 0.7, 0.5)));
        // A raw duration of 25 gives proportion 0.25 of 100 to 5000 ms with skew 0.3, about 148.2
        // ms.
        CHECK (s.durationMs == Approx (skewed (100.0, 5000.0, 0.3, 0.25)));
        CHECK (s.outputGain == Approx (dbToGain (-12.0)));

        SECTION ("and follows later changes, the Dynamics switch included")
        {
            // Turning the switch off drops both transient gains to 0 dB.
            set (Macro::transientSwitch.id, 0.0f);
            CHECK (gate.getSettings().fatGainDb == 0.0f);
            CHECK (gate.getSettings().punchGainDb == 0.0f);
            set (Gate::threshold.id, -50.0f);
            CHECK (gate.getSettings().thresholdDb == Approx (-50.0));
        }
    }

    SECTION ("registration follows the documented order, with one immediate call each")
    {
        // Records each id before passing the call on to the gate.
        struct RecordingGate : GateProcessor
        {
            using GateProcessor::GateProcessor;
            void parameterChanged (const juce::String& id, float value) override
            {
                calls.add (id);
                GateProcessor::parameterChanged (id, value);
            }
            juce::StringArray calls;
        };

        ombrel::BrimvaleAudioProcessor processor;
        RecordingGate gate (processor.mParameters);
        gate.connectToParameters();

        const juce::StringArray expected { Gate::attack.id, Gate::hold.id, Gate::release.id, Gate::releaseSync.id,
                                           Gate::syncSwitch.id, Gate::threshold.id, Gate::thresholdReturn.id, Gate::floor.id,
                                           Gate::sidechainListen.id, Gate::spike.id, Gate::flip.id, Gate::lookAhead.id,
                                           Macro::curve.id, Macro::transients.id, Macro::transientSwitch.id, Transients::fat.id,
                                           Transients::punch.id, Transients::speed.id, Transients::sustainDuration.id,
                                           Transients::outputGain.id };
        // StringArray equality checks both order and count. The expected list has 20 ids, so the
        // gate must make exactly one immediate call for each, in this order.
        CHECK (gate.calls == expected);
    }
}

TEST_CASE ("Parameter IDs compare ignoring case, non-finite values are ignored", "[gate][parameters]")
{
    GateFixture fixture;
    // Ids in any letter case must reach the matching setting.
    fixture.gate.parameterChanged ("THRESHOLD", -40.0f);
    fixture.gate.parameterChanged ("LookAhead", 3.0f);
    fixture.gate.parameterChanged ("transientsON", 0.0f);
    // A NaN must leave the release at its default.
    fixture.gate.parameterChanged ("release", std::numeric_limits<float>::quiet_NaN());
    // An unknown id must change nothing.
    fixture.gate.parameterChanged ("unknownParameter", 1.0f);

    const auto s = fixture.gate.getSettings();
    CHECK (s.thresholdDb == -40.0f);
    CHECK (s.lookaheadMs == 3.0f);
    CHECK (s.transientsOn == 0.0f);
    CHECK (s.releaseMs == config::Gate::release.defaultValue);
}

TEST_CASE ("A destroyed gate receives no further parameter callbacks", "[gate][parameters]")
{
    ombrel::BrimvaleAudioProcessor processor;
    {
        // The gate is destroyed at the end of this inner scope.
        GateProcessor gate (processor.mParameters);
        gate.connectToParameters();
    }
    // Would call into freed memory (caught by sanitizers) if the gate were still registered.
    auto* threshold = processor.mParameters.getParameter (config::Gate::threshold.id);
    // Sending a change through the tree after the gate is gone must not reach it.
    threshold->setValueNotifyingHost (0.1f);
    CHECK (threshold->getValue() == Approx (0.1f));
}

//==============================================================================
TEST_CASE ("The block stages allocate nothing", "[gate][realtime]")
{
    // Spike, fat, punch, the auto limiter and sync are all enabled, so every stage does real work.
    GateFixture fixture (48000.0, 128);
    fixture.set (config::Gate::spike.id, 60.0f);
    fixture.set (config::Transients::fat.id, 50.0f);
    fixture.set (config::Transients::punch.id, 50.0f);
    fixture.set (config::Transients::outputClipType.id, 1.0f);
    fixture.set (config::Gate::syncSwitch.id, 1.0f);
    fixture.prepare();

    juce::AudioBuffer<float> detector (2, 128), main (2, 128);
    juce::Random random (1);

    // One warm-up block, then measure.
    for (int round = 0; round < 2; ++round)
    {
        // The counter counts from its construction. Each round gets a fresh one.
        test_support::AllocationCounter counter;

        for (int block = 0; block < 100; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                {
                    // Three of every ten blocks are loud (±1.5) and the rest are quiet, so the
                    // gate keeps opening and closing.
                    const auto x = (random.nextFloat() * 2.0f - 1.0f) * (block % 10 < 3 ? 1.5f : 0.01f);
                    detector.setSample (c, i, x);
                    main.setSample (c, i, x);
                }

            // Settings change from the audio thread's point of view: lookahead, floor, curve.
            fixture.gate.parameterChanged (config::Gate::lookAhead.id, (float) (block % 11));
            fixture.gate.parameterChanged (config::Gate::floor.id, block % 2 == 0 ? -80.0f : -10.0f);
            fixture.gate.parameterChanged (config::Macro::curve.id, (float) (block % 100));
            // A tempo of 0 every seventh block exercises the invalid-tempo path.
            fixture.gate.setTempo (block % 7 == 0 ? 0.0f : 95.0f);

            // Every fourth block is a short one of 57 samples.
            const auto n = (size_t) (block % 4 == 0 ? 57 : 128);
            auto detectorBlock = juce::dsp::AudioBlock<float> (detector).getSubBlock (0, n);
            auto mainBlock = juce::dsp::AudioBlock<float> (main).getSubBlock (0, n);

            // This is the full chain of stages, in the order used here.
            fixture.gate.updateLookahead();
            fixture.gate.equaliseDetector (detectorBlock);
            fixture.gate.shapeDetector (detectorBlock);
            fixture.gate.averageLevel (detectorBlock);
            // processGate is skipped while the detector replaces the main signal.
            if (! fixture.gate.isListening())
                fixture.gate.processGate (mainBlock);
            fixture.gate.shapeMain (mainBlock);
            fixture.gate.clip (mainBlock);
        }

        if (round == 1)
        {
            // Only the second round is measured. The first round warms up.
            CHECK (counter.allocations() == 0);
            CHECK (counter.frees() == 0);
        }
    }

    // The last block must contain no NaN or infinity.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            REQUIRE (std::isfinite (main.getSample (c, i)));
}

TEST_CASE ("Parameters and tempo may change on other threads while blocks are processed", "[gate][concurrency]")
{
    // Meaningful under the thread sanitizer build; elsewhere it checks that nothing breaks.
    GateFixture fixture (48000.0, 64);
    fixture.prepare();

    // The writer thread cycles through every id the gate listens to.
    const auto& ids = GateProcessor::getListenedParameterIds();
    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        juce::Random random (17);
        // The loop runs until the main thread sets done.
        for (int i = 0; ! done.load(); ++i)
        {
            const auto& id = ids[i % ids.size()];
            const auto* parameter = fixture.processor.mParameters.getParameter (id);
            // A random normalised value is converted to a raw value and passed to the gate
            // directly, on this other thread.
            fixture.gate.parameterChanged (id, parameter->convertFrom0to1 (random.nextFloat()));
            // Tempos from 60 to 179 bpm, all valid.
            fixture.gate.setTempo (60.0f + (float) (i % 120));
        }
    });

    juce::AudioBuffer<float> detector (2, 64), main (2, 64);
    bool allFinite = true;
    for (int block = 0; block < 3000; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
            {
                // A sine that switches on and off every 15 blocks, so the gate keeps opening and
                // closing.
                const auto x = (float) std::sin (0.03 * (block * 64 + i)) * (float) ((block / 15) % 2);
                detector.setSample (c, i, x);
                main.setSample (c, i, x);
            }

        fixture.gate.updateLookahead();
        fixture.gate.equaliseDetector (juce::dsp::AudioBlock<float> (detector));
        fixture.gate.shapeDetector (juce::dsp::AudioBlock<float> (detector));
        fixture.gate.averageLevel (juce::dsp::AudioBlock<float> (detector));
        if (! fixture.gate.isListening())
            fixture.gate.processGate (juce::dsp::AudioBlock<float> (main));
        fixture.gate.shapeMain (juce::dsp::AudioBlock<float> (main));
        fixture.gate.clip (juce::dsp::AudioBlock<float> (main));

        for (int i = 0; i < 64; ++i)
            allFinite = allFinite && std::isfinite (main.getSample (0, i)) && std::isfinite (main.getSample (1, i));
    }

    // The writer is stopped and joined before the check and before the fixture is destroyed.
    done = true;
    writer.join();
    CHECK (allFinite);
}
