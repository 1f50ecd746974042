/*
 * Drives the processor the way a host would and checks what comes out, case by case. Each test
 * builds a Harness that sets a bus layout, writes parameters, prepares, and feeds a buffer through
 * processBlock in host-sized slices, counting any call that allocates or frees heap memory. Free
 * helpers build host buffers (main channels, then side-chain, then noise) from the drum fixture,
 * synthesise sines, and compare channels bit for bit or within a tolerance, often shifted by the
 * reported latency. Covered: layouts, input gain, side-chain keying and listening, solo, empty and
 * oversized blocks, latency, re-preparation, drum gating, bad and denormal samples,
 * allocation-free processing and the display lock.
 */
#include "core/PluginProcessor.h"
#include "support/DrumFixture.h"
#include "support/TestSupport.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using ombrel::BrimvaleAudioProcessor;
using Set = juce::AudioChannelSet;

namespace
{
/** A processor as a host drives it: layout, preparation, parameters and block-wise processing.
    Every processBlock call is watched for heap allocations. */
struct Harness
{
    BrimvaleAudioProcessor processor;
    // Empty MIDI buffer handed to every processBlock call; nothing here writes to it.
    juce::MidiBuffer midi;
    // Counts processBlock calls during which the AllocationCounter saw any allocation or free;
    // process checks it is still zero.
    int allocatingBlocks = 0;

    // Looks the parameter up by ID in the value tree state and sets it in its own units:
    // convertTo0to1 maps the raw value through the parameter's range, and setValueNotifyingHost
    // applies it as a host change would. The REQUIRE stops the test on an unknown ID instead of
    // silently setting nothing.
    void set (const juce::String& id, float rawValue)
    {
        auto* parameter = processor.mParameters.getParameter (id);
        REQUIRE (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    // One main input, one side-chain input and an output mirroring the main input; the REQUIRE
    // fails the test if the processor rejects the combination, so every layout used here is one it
    // accepts.
    void setLayout (const Set& main, const Set& side)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (main);
        layout.inputBuses.add (side);
        layout.outputBuses.add (main);
        REQUIRE (processor.setBusesLayout (layout));
    }

    void prepare (double sampleRate, int blockSize)
    {
        // Rate and block size go to the AudioProcessor base first, so getSampleRate and
        // getBlockSize agree with what prepareToPlay receives, as with a host.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Used throughout as the expected delay between an input sample and its output.
    int latency() const { return processor.getLatencySamples(); }

    /** One host call on samples [start, start + length) of the buffer. */
    void processBlock (juce::AudioBuffer<float>& buffer, int start, int length)
    {
        // Non-owning view over the same channel pointers starting at sample start, so the
        // processor writes in place into the caller's buffer and sees exactly length samples. A
        // length of 0 makes an empty block; a buffer with 0 channels makes a channel-less call.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        // Created after the view is built, so the view's own construction is not counted.
        test_support::AllocationCounter counter;
        processor.processBlock (view, midi);
        // Either an allocation or a free counts against the block.
        if (counter.allocations() != 0 || counter.frees() != 0)
            ++allocatingBlocks;
    }

    /** Processes the buffer in place, cycling through the given host block sizes. */
    void process (juce::AudioBuffer<float>& buffer, const std::vector<int>& blockSizes)
    {
        // Wrapping index into blockSizes, so the sizes repeat in order until the buffer is used
        // up.
        size_t next = 0;
        for (int start = 0; start < buffer.getNumSamples();)
        {
            // The last block is cut to what remains, e.g. 1000 samples with sizes {256} give 256,
            // 256, 256, 232. A 0 in the list gives an empty host call that leaves start where it
            // is, and the index moves on to the next size.
            const auto length = juce::jmin (blockSizes[next++ % blockSizes.size()], buffer.getNumSamples() - start);
            processBlock (buffer, start, length);
            start += length;
        }
        // The count accumulates over the harness's life, so a later call of process also fails if
        // an earlier one allocated.
        CHECK (allocatingBlocks == 0);
    }

    // Fixed host block size, as a one-element list.
    void process (juce::AudioBuffer<float>& buffer, int blockSize) { process (buffer, std::vector<int> { blockSize }); }

    /** Solo on with one equaliser node selected, written as the editor writes it. */
    void soloNode (int node)
    {
        // Selection and solo live as properties of a NonAudioParameters child in the state tree
        // rather than as parameters, so they are written straight to the tree as the editor does.
        auto nonAudio = processor.mParameters.state.getChildWithName ("NonAudioParameters");
        REQUIRE (nonAudio.isValid());
        juce::Array<juce::var> selection;
        // One boolean per node for six nodes, true only at the chosen index, e.g. node 3 gives
        // false, false, false, true, false, false.
        for (int i = 0; i < 6; ++i)
            selection.add (i == node);
        nonAudio.setProperty ("selectedFilters", selection, nullptr);
        // The selection is written before the flag; the REQUIRE then confirms, synchronously and
        // with no message loop running, that the gate processor's equaliser has solo on.
        nonAudio.setProperty ("soloNode", true, nullptr);
        REQUIRE (processor.getGateProcessor().getEqualiser().isSoloOn());
    }

    /** Gain curve 1 everywhere, nothing after the gate that changes the signal. */
    void transparent()
    {
        set ("threshold", -72.0f);
        set ("floor", 0.0f);
        // Debleed and clip off, so with a 0 dB floor the output differs from the input only by the
        // latency delay, which the latency and input gain tests compare exactly.
        set ("debleed", 0.0f);
        set ("outputClipType", 0.0f);
    }

    /** Gate between the fixture's hit and bleed levels, opening at once. */
    void drumGate()
    {
        // The -30 dB floor is the attenuation the drum test expects between hits.
        set ("threshold", -25.0f);
        set ("floor", -30.0f);
        set ("attack", 0.02f);
        set ("hold", 5.0f);
        set ("release", 10.0f);
    }

    // Every stage after the gate on at a marked setting, so layout and robustness tests run
    // through the whole signal path.
    void everythingOn()
    {
        set ("spike", 50.0f);
        set ("punch", 50.0f);
        set ("fat", 50.0f);
        set ("debleed", 1.0f);
        set ("lpAmount", 2.0f);
        set ("hpAmount", 2.0f);
        set ("lpFreq", 50.0f);
        set ("hpFreq", 50.0f);
        set ("outputClipType", 1.0f);
    }

    // Parameter IDs are the base name followed by the node index, e.g. node 3 gives filterType3,
    // filterFreq3, filterGain3 and filterQual3.
    void peakNode (int node, float frequency, float gainDb, float quality)
    {
        const auto suffix = juce::String (node);
        set ("filterType" + suffix, 2.0f); // "PEAK"
        set ("filterFreq" + suffix, frequency);
        set ("filterGain" + suffix, gainDb);
        set ("filterQual" + suffix, quality);
    }
};

/** The main channels of a fixture first, then the side-chain channels, then extra channels of noise. */
juce::AudioBuffer<float> hostBuffer (const juce::AudioBuffer<float>& main, int numMain,
                                     const juce::AudioBuffer<float>* side, int numSide, int numExtra = 0)
{
    // Channel order main, side-chain, extra matches the processor's bus order; the length is the
    // main fixture's, and the buffer is cleared so unfilled channels are silent.
    juce::AudioBuffer<float> buffer (numMain + numSide + numExtra, main.getNumSamples());
    buffer.clear();
    for (int ch = 0; ch < numMain; ++ch)
        buffer.copyFrom (ch, 0, main, ch % main.getNumChannels(), 0, main.getNumSamples());
    // A null side or numSide 0 adds no side-chain channels; the copy length is the main fixture's,
    // so the side-chain source must be at least that long.
    for (int ch = 0; ch < numSide && side != nullptr; ++ch)
        buffer.copyFrom (numMain + ch, 0, *side, ch % side->getNumChannels(), 0, main.getNumSamples());

    // A fixed seed gives the same noise on every run, so extra channels can be compared bit for
    // bit with a copy taken before processing.
    juce::Random random (99);
    for (int ch = numMain + numSide; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    return buffer;
}

// The same sine on every channel, starting at phase 0; e.g. 1000 Hz at 48 kHz completes one cycle
// every 48 samples.
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return buffer;
}

// Largest sample-wise absolute difference; 0 when numSamples is 0.
float maxAbsDifference (const float* a, const float* b, int numSamples)
{
    float worst = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

/** Largest difference between output[i] and input[i - delay] (0 before the start). */
float maxDelayedDifference (const juce::AudioBuffer<float>& output, int outChannel,
                            const juce::AudioBuffer<float>& input, int inChannel, int delay, float inputGain = 1.0f)
{
    // Samples before delay are expected to be 0, as a delay line starting from silence gives; e.g.
    // with delay 96, output[100] is compared with inputGain times input[4].
    float worst = 0.0f;
    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        const auto expected = i >= delay ? inputGain * input.getSample (inChannel, i - delay) : 0.0f;
        worst = std::max (worst, std::abs (output.getSample (outChannel, i) - expected));
    }
    return worst;
}

// Bit-exact through memcmp, so -0 and +0 count as different; tolerance checks use maxAbsDifference
// instead.
bool sameChannel (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    return a.getNumSamples() == b.getNumSamples()
           && std::memcmp (a.getReadPointer (channelA), b.getReadPointer (channelB), sizeof (float) * (size_t) a.getNumSamples()) == 0;
}

// Default fixture settings except hit count and rate; tests read its main, sideChain and
// hitStarts, and convert seconds with samplesFor.
test_support::DrumFixture drums (int numHits, double sampleRate = 48000.0)
{
    test_support::DrumFixtureSettings settings;
    settings.numHits = numHits;
    settings.sampleRate = sampleRate;
    return test_support::makeDrumFixture (settings);
}

// Amplitude ratio to dB, e.g. 0.5 gives about -6.02 and 4.0 about 12.04.
double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

// A negative start becomes 0 with the length kept, and the length is cut at the buffer's end, e.g.
// start 950 with length 100 in 1000 samples reads 50 samples.
double peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getMagnitude (channel, juce::jmax (0, start), juce::jmin (length, buffer.getNumSamples() - juce::jmax (0, start)));
}
} // namespace

//==============================================================================
TEST_CASE ("A mono input runs as dual mono and only host channel 0 is written", "[signalflow]")
{
    const auto fixture = test_support::makeDrumFixture();
    // GENERATE reruns the whole test case, both sections included, once with the side-chain off
    // and once on.
    const auto sidechainOn = GENERATE (false, true);
    INFO ("side-chain " << (sidechainOn ? "on" : "off"));

    // Shared setup, so the stereo reference and the mono runs differ only in layout and buffer.
    const auto configure = [sidechainOn] (Harness& h)
    {
        h.everythingOn();
        h.drumGate();
        h.set ("sidechainToggle", sidechainOn ? 1.0f : 0.0f);
    };

    // Reference: the fixture's channel 0 on both channels of a stereo bus.
    Harness stereo;
    stereo.setLayout (Set::stereo(), Set::stereo());
    configure (stereo);
    stereo.prepare (48000.0, 128);
    juce::AudioBuffer<float> channelZero (1, fixture.getNumSamples());
    channelZero.copyFrom (0, 0, fixture.main, 0, 0, fixture.getNumSamples());
    // Fixture channel 0 on both main channels, followed by the fixture's two side-chain channels.
    auto stereoBuffer = hostBuffer (channelZero, 2, &fixture.sideChain, 2);
    stereo.process (stereoBuffer, 128);
    // With identical inputs the two outputs must be bit-identical, or the stereo output could not
    // serve as the reference for a mono run.
    REQUIRE (sameChannel (stereoBuffer, 0, stereoBuffer, 1));
    // Guards against a comparison that passes trivially: the reference must carry signal.
    REQUIRE (stereoBuffer.getMagnitude (0, 0, stereoBuffer.getNumSamples()) > 0.1f);

    SECTION ("mono bus")
    {
        Harness mono;
        mono.setLayout (Set::mono(), Set::stereo());
        configure (mono);
        mono.prepare (48000.0, 128);
        // One main channel followed by two side-chain channels; channels 1 and 2 are inputs only
        // and must come back untouched.
        auto buffer = hostBuffer (fixture.main, 1, &fixture.sideChain, 2);
        const auto original = buffer;
        mono.process (buffer, 128);

        // The mono output must equal the stereo reference's left channel exactly, i.e. it is
        // processed as one half of dual mono.
        CHECK (sameChannel (buffer, 0, stereoBuffer, 0));
        CHECK (sameChannel (buffer, 1, original, 1));
        CHECK (sameChannel (buffer, 2, original, 2));
        // The meter levels at indices 0 and 1 must also equal the stereo run's.
        CHECK (mono.processor.mDataSource.getMeterLevel (0) == stereo.processor.mDataSource.getMeterLevel (0));
        CHECK (mono.processor.mDataSource.getMeterLevel (1) == stereo.processor.mDataSource.getMeterLevel (1));
    }

    SECTION ("a stereo bus handed a one-channel buffer runs like a mono one")
    {
        Harness shortBuffer;
        // A stereo main bus, side-chain disabled, fed a buffer with a single channel.
        shortBuffer.setLayout (Set::stereo(), Set::disabled());
        configure (shortBuffer);
        shortBuffer.prepare (48000.0, 128);
        auto buffer = hostBuffer (fixture.main, 1, nullptr, 0);
        shortBuffer.process (buffer, 128);

        if (! sidechainOn) // with the side-chain missing the detector is silent instead
            CHECK (sameChannel (buffer, 0, stereoBuffer, 0));
        // Whatever the side-chain setting, the single channel must stay finite.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            REQUIRE (std::isfinite (buffer.getSample (0, i)));
    }
}

TEST_CASE ("Channels beyond the main pair are left as they are", "[signalflow]")
{
    struct Case
    {
        Set main, side;
        int numSideChannels, numExtra;
        bool sidechainOn;
    };

    // Each case combines a layout, the side-chain channels the host buffer carries, the extra
    // noise channels after them, and whether the side-chain keys the gate.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), 2, 2, false },
        { Set::stereo(), Set::stereo(), 2, 2, true },
        { Set::stereo(), Set::mono(), 1, 3, true },
        { Set::stereo(), Set::disabled(), 0, 2, true },
        { Set::mono(), Set::disabled(), 0, 2, false },
        { Set::mono(), Set::stereo(), 2, 2, true },
    };

    const auto fixture = drums (3);

    for (const auto& c : cases)
    {
        // 1 for mono, 2 for stereo.
        const auto numMain = c.main.size();
        INFO (c.main.getDescription() << " main, " << c.numSideChannels << " side-chain channels, "
                                      << c.numExtra << " extra, side-chain " << (c.sidechainOn ? "on" : "off"));

        Harness h;
        h.setLayout (c.main, c.side);
        h.everythingOn();
        h.drumGate();
        h.set ("sidechainToggle", c.sidechainOn ? 1.0f : 0.0f);
        h.prepare (48000.0, 256);

        // Extra channels lie beyond everything the layout declares.
        auto buffer = hostBuffer (fixture.main, numMain, &fixture.sideChain, c.numSideChannels, c.numExtra);
        const auto original = buffer;
        h.process (buffer, 256);

        // Side-chain and extra channels are both compared bit for bit with the copy taken before
        // processing.
        for (int ch = numMain; ch < buffer.getNumChannels(); ++ch)
        {
            INFO ("channel " << ch);
            CHECK (sameChannel (buffer, ch, original, ch));
        }
        // Main channels must change, so the checks above cannot pass on a processor that did
        // nothing.
        for (int ch = 0; ch < numMain; ++ch)
            CHECK_FALSE (sameChannel (buffer, ch, original, ch));
    }
}

TEST_CASE ("Input gain scales the main signal, at or below -100 dB it mutes", "[signalflow]")
{
    struct Case
    {
        float decibels;
        bool throughParameter; // the parameter stops at -24 dB; lower values are written to its raw value
    };
    // Three values go through the parameter; three below its range are stored straight into the
    // raw atomic value to reach the -100 dB mute boundary.
    const auto c = GENERATE (Case { 6.0f, true }, Case { -6.0f, true }, Case { -24.0f, true },
                             Case { -99.0f, false }, Case { -100.0f, false }, Case { -150.0f, false });
    INFO (c.decibels << " dB");

    Harness h;
    // Transparent settings make the output the input times the gain, delayed by the latency.
    h.transparent();
    h.prepare (48000.0, 128);
    if (c.throughParameter)
        h.set ("inputGain", c.decibels);
    else
        h.processor.mParameters.getRawParameterValue ("inputGain")->store (c.decibels);

    const auto input = drums (2).main;
    auto buffer = input;
    h.process (buffer, 128);

    // 10^(dB/20): +6 dB gives about 1.995 and -24 dB about 0.063, and -99 dB still gives about
    // 1.1e-5, while -100 dB and below give exactly 0.
    const auto gain = c.decibels > -100.0f ? std::pow (10.0f, c.decibels / 20.0f) : 0.0f;
    // The tolerance scales with the gain, with a floor of 1e-3, so the muted and -99 dB cases get
    // an absolute 1e-9.
    for (int ch = 0; ch < 2; ++ch)
        CHECK (maxDelayedDifference (buffer, ch, input, ch, h.latency(), gain) <= 1.0e-6f * std::max (gain, 1.0e-3f));
    // A muted run must be exactly silent on every channel, not merely close.
    if (gain == 0.0f)
        CHECK (buffer.getMagnitude (0, buffer.getNumSamples()) == 0.0f);
}

TEST_CASE ("Side-chain: mono, stereo and missing bus", "[signalflow][sidechain]")
{
    struct Case
    {
        const char* name;
        Set side;
        int numSideChannels;
    };
    const auto c = GENERATE (Case { "mono", Set::mono(), 1 }, Case { "stereo", Set::stereo(), 2 }, Case { "disabled", Set::disabled(), 0 });
    INFO (c.name << " side-chain");

    constexpr double rate = 48000.0;
    // The cast binds to rate first: 48000 / 2 = 24000 samples, half a second.
    const auto length = (int) rate / 2;

    Harness h;
    h.setLayout (Set::stereo(), c.side);
    // Debleed and clip off, so later stages do not alter the listened or keyed signal.
    h.set ("sidechainToggle", 1.0f);
    h.set ("debleed", 0.0f);
    h.set ("outputClipType", 0.0f);

    SECTION ("listening: the output is the side-chain, without input gain, output gain or delay")
    {
        h.set ("sidechainListen", 1.0f);
        // Input and output gain at -24 dB, so any of either in the listened signal would show as a
        // large level difference.
        h.set ("inputGain", -24.0f);
        h.set ("outputGain", -24.0f);
        h.prepare (rate, 128);

        // Main and side-chain differ in frequency, and the side-chain's two channels differ too (1
        // kHz and 3 kHz at different levels), so the output reveals which source and which
        // side-chain channel reached each output.
        const auto main = sine (2, length, 200.0, rate, 0.5f);
        auto side = sine (2, length, 1000.0, rate, 0.25f);
        side.copyFrom (1, 0, sine (1, length, 3000.0, rate, 0.125f), 0, 0, length);
        // Only the first numSideChannels side-chain channels enter the host buffer: the mono case
        // keeps the 1 kHz channel, the disabled case none.
        auto buffer = hostBuffer (main, 2, &side, c.numSideChannels);
        h.process (buffer, 128);

        // The equaliser's flat default nodes and a spike of 0 leave the detector as it is.
        const auto silent = c.numSideChannels == 0;
        for (int ch = 0; ch < 2; ++ch)
        {
            // Side-chain channel each output should carry: with a mono side-chain both take
            // channel 0, with stereo each its own; with none the index is -1 and unused. The
            // comparison has no latency shift, so the listened signal must not pass through the
            // delay.
            const auto sideChannel = juce::jmin (ch, c.numSideChannels - 1);
            if (silent)
                CHECK (buffer.getMagnitude (ch, 0, length) == 0.0f);
            else
                CHECK (maxAbsDifference (buffer.getReadPointer (ch), side.getReadPointer (sideChannel), length) < 1.0e-5f);
        }
    }

    SECTION ("keying: the side-chain opens the gate on the main signal, both channels linked")
    {
        // A closed gate should leave the main tone 40 dB down at the floor; a side-chain above
        // threshold should let it through at full level.
        h.set ("threshold", -30.0f);
        h.set ("floor", -40.0f);
        h.set ("attack", 0.02f);
        h.set ("hold", 1.0f);
        h.set ("release", 1.0f);
        h.prepare (rate, 128);

        // Loud main tone throughout; the side-chain is silent in the first half and loud in the
        // second, on its last channel only.
        const auto main = sine (2, length, 200.0, rate, 0.5f);
        juce::AudioBuffer<float> side (2, length);
        side.clear();
        // Highest channel the bus carries: 1 for stereo, 0 for mono; for the disabled bus the tone
        // lands in channel 0, which hostBuffer does not copy.
        const auto lastSide = juce::jmax (0, c.numSideChannels - 1);
        // The tone fills only the second half, from sample 12000.
        side.copyFrom (lastSide, length / 2, sine (1, length / 2, 1000.0, rate, 0.25f), 0, 0, length / 2);
        auto buffer = hostBuffer (main, 2, &side, c.numSideChannels);
        h.process (buffer, 128);

        // 100 ms windows, 4800 samples at 48 kHz.
        const auto window = (int) (0.1 * rate);
        // Half a window after the latency, inside the half where the side-chain is silent.
        const auto closedStart = h.latency() + window / 2;
        // A quarter window after the side-chain tone reaches the output, leaving the gate 1200
        // samples to open. Channel 0 is measured while the tone is on the last side-chain channel,
        // which for stereo tests that the key is linked.
        const auto openStart = length / 2 + h.latency() + window / 4;
        const auto inputLevel = test_support::rms (main, 0, 0, length);
        const auto closedDb = decibels (test_support::rms (buffer, 0, closedStart, window) / inputLevel);
        const auto openDb = decibels (test_support::rms (buffer, 0, openStart, window) / inputLevel);

        CHECK (closedDb == Approx (-40.0).margin (0.1));
        // A missing side-chain must leave the gate closed rather than keying it from the loud main
        // signal.
        CHECK (openDb == Approx (c.numSideChannels == 0 ? -40.0 : 0.0).margin (0.1));
    }
}

TEST_CASE ("Listen and solo: the detector is heard after equaliser and spike, before debleed, Dynamics and clip", "[signalflow][listen]")
{
    constexpr double rate = 48000.0;
    // 0.4 s, 19200 samples; tail measures the second half only, skipping the start.
    const auto length = (int) (0.4 * rate);
    const auto tail = [&] (const juce::AudioBuffer<float>& b) { return b.getMagnitude (0, length / 2, length / 2); };

    Harness h;
    h.set ("debleed", 0.0f);
    h.set ("outputClipType", 0.0f);

    SECTION ("the equaliser shapes what is heard")
    {
        // A cookbook peak at its centre frequency has the node's gain exactly.
        h.set ("sidechainListen", 1.0f);
        // Node 3 as a peak at 1200 Hz, +12 dB, quality 1; a sine at exactly that frequency should
        // come out 12 dB up.
        h.peakNode (3, 1200.0f, 12.0f, 1.0f);
        h.prepare (rate, 128);
        auto buffer = sine (2, length, 1200.0, rate, 0.1f);
        h.process (buffer, 128);
        CHECK (decibels (tail (buffer) / 0.1) == Approx (12.0).margin (0.05));
    }

    SECTION ("spike and Dynamics raise the onsets of what is heard")
    {
        const auto fixture = drums (3);
        // Renders the fixture with one parameter changed and returns each hit's peak, so renders
        // differing only in that parameter can be compared hit by hit.
        const auto onsetPeaks = [&] (const char* id, float value)
        {
            Harness listener;
            listener.set ("sidechainListen", 1.0f);
            listener.set ("debleed", 0.0f);
            listener.set ("outputClipType", 0.0f);
            listener.set (id, value);
            listener.prepare (rate, 128);
            auto buffer = fixture.main;
            listener.process (buffer, 128);
            // The 10 ms windows start at each hit with no latency shift, matching the undelayed
            // listened signal.
            std::vector<double> peaks;
            for (auto hit : fixture.hitStarts)
                peaks.push_back (peak (buffer, 0, hit, fixture.samplesFor (0.01)));
            return peaks;
        };

        // Each parameter at 100 must lift every onset peak by more than 6 dB over the same
        // parameter at 0.
        for (const auto* id : { "spike", "fat" })
        {
            INFO (id);
            const auto plain = onsetPeaks (id, 0.0f);
            const auto shaped = onsetPeaks (id, 100.0f);
            for (size_t hit = 0; hit < plain.size(); ++hit)
                CHECK (decibels (shaped[hit] / plain[hit]) > 6.0);
        }
    }

    SECTION ("the debleed follows the gate's decision on what is heard")
    {
        struct Case
        {
            float thresholdDb;
            double expectedDb; // a 5 kHz tone at -10 dBFS through a heavy low-pass side closing to 300 Hz
        };
        // A -10 dBFS tone is above a -30 dB threshold, so the gate opens and the level must stay
        // within 0.5 dB; at a 0 dB threshold it stays closed and the level must fall below -60 dB.
        const auto c = GENERATE (Case { -30.0f, 0.0 }, Case { 0.0f, -60.0 });
        INFO ("threshold " << c.thresholdDb);

        h.set ("sidechainListen", 1.0f);
        h.set ("threshold", c.thresholdDb);
        h.set ("debleed", 1.0f);
        h.set ("lpAmount", 2.0f);
        h.set ("lpFreq", 100.0f);
        h.set ("lpRelease", 1.0f);
        h.prepare (rate, 128);
        // 0.316 is the -10 dBFS amplitude the levels are measured against.
        auto buffer = sine (2, length, 5000.0, rate, 0.316f);
        h.process (buffer, 128);

        const auto levelDb = decibels (tail (buffer) / 0.316);
        if (c.expectedDb == 0.0)
            CHECK (levelDb == Approx (0.0).margin (0.5));
        else
            CHECK (levelDb < c.expectedDb);
    }

    SECTION ("the clip stage limits what is heard")
    {
        struct Case
        {
            float clipType;
            double lowest, highest;
        };
        // With +6 dB input gain the 0.9 sine peaks near 1.795: clip type 0 lets that through (1.79
        // to 1.81), type 1 keeps it between 0.9 and just over 1, and type 2 holds it at exactly 1.
        const auto c = GENERATE (Case { 0.0f, 1.79, 1.81 }, Case { 1.0f, 0.9, 1.0001 }, Case { 2.0f, 1.0, 1.0 });
        INFO ("clip type " << c.clipType);

        h.set ("sidechainListen", 1.0f);
        h.set ("outputClipType", c.clipType);
        h.set ("inputGain", 6.0f);
        h.prepare (rate, 128);
        auto buffer = sine (2, length, 100.0, rate, 0.9f);
        h.process (buffer, 128);

        CHECK (tail (buffer) >= c.lowest);
        CHECK (tail (buffer) <= c.highest);
    }

    SECTION ("solo keeps the selected node's band, undelayed, and the gate view still shows the output")
    {
        h.prepare (rate, 128);
        // The view is installed before solo is switched on, so its traces record from the first
        // soloed block.
        auto view = std::make_shared<BrimvaleAudioProcessor::Visualisation> (h.processor);
        h.processor.setVisualisation (view);
        h.soloNode (3); // 1200 Hz

        auto inBand = sine (2, length, 1200.0, rate, 0.1f);
        h.process (inBand, 128);
        // The in-band tone must keep its level within 1.5 dB, measured with no latency shift.
        CHECK (decibels (tail (inBand) / 0.1) == Approx (0.0).margin (1.5));

        // The output trace follows the output: its newest point is well above the bottom.
        std::vector<juce::Range<float>> points ((size_t) view->getOutputTrace().getBufferSize());
        // copyLevels returns the index of the newest point in the copy; its upper end is then
        // checked.
        auto newest = view->getOutputTrace().copyLevels (0, points.data(), (int) points.size());
        CHECK (points[(size_t) newest].getEnd() > -0.5f);

        auto outOfBand = sine (2, length, 100.0, rate, 0.1f);
        h.process (outOfBand, 128);
        // A 100 Hz tone outside the soloed band must fall by more than 20 dB.
        CHECK (decibels (tail (outOfBand) / 0.1) < -20.0);

        // Listening instead: the output trace shows nothing.
        h.set ("sidechainListen", 1.0f);
        auto listened = sine (2, length, 1200.0, rate, 0.1f);
        h.process (listened, 128);
        newest = view->getOutputTrace().copyLevels (0, points.data(), (int) points.size());
        // Listening is switched on mid-stream, and the newest point's upper end must be exactly
        // -1.
        CHECK (points[(size_t) newest].getEnd() == -1.0f);
    }
}

TEST_CASE ("An empty block or a buffer without channels changes nothing", "[signalflow]")
{
    const auto fixture = drums (3);

    const auto render = [&] (bool withEmptyCalls)
    {
        Harness h;
        h.everythingOn();
        h.drumGate();
        h.prepare (48000.0, 128);
        auto buffer = fixture.main;
        // No channels but 128 samples, handed to processBlock as a separate host call.
        juce::AudioBuffer<float> noChannels (0, 128);
        for (int start = 0; start < buffer.getNumSamples(); start += 128)
        {
            if (withEmptyCalls)
            {
                // Before every real block, a zero-length call on the real buffer and a
                // channel-less call; if either touched state, this render would diverge from the
                // reference.
                h.processBlock (buffer, start, 0);
                h.processBlock (noChannels, 0, 128);
            }
            h.processBlock (buffer, start, juce::jmin (128, buffer.getNumSamples() - start));
        }
        // Checked here because this loop calls processBlock directly rather than through process.
        CHECK (h.allocatingBlocks == 0);
        return buffer;
    };

    const auto reference = render (false);
    const auto interrupted = render (true);
    CHECK (sameChannel (interrupted, 0, reference, 0));
    CHECK (sameChannel (interrupted, 1, reference, 1));
}

TEST_CASE ("The total delay equals the reported latency at every lookahead", "[signalflow][latency]")
{
    // Two GENERATEs give every combination: four rates times six lookaheads, 24 runs.
    const auto rate = GENERATE (44100.0, 48000.0, 22050.0, 192000.0);
    const auto lookahead = GENERATE (0.0f, 0.3f, 2.5f, 5.0f, 7.7f, 10.0f);
    INFO (rate << " Hz, lookahead " << lookahead << " ms");

    const auto length = (int) (0.2 * rate);
    juce::AudioBuffer<float> input (2, length);
    input.clear();
    // Three impulses per channel, 5 samples later and of opposite sign on channel 1, so a swapped
    // or mis-shifted channel shows.
    for (auto position : { 3, length / 3 + 7, length / 2 + 1 })
    {
        input.setSample (0, position, 0.5f);
        input.setSample (1, position + 5, -0.25f);
    }

    SECTION ("set before preparing")
    {
        Harness h;
        h.transparent();
        h.set ("lookahead", lookahead);
        h.prepare (rate, 256);
        // The reported latency does not depend on lookahead: it is rate times latencyFactor,
        // truncated.
        REQUIRE (h.latency() == (int) (rate * BrimvaleAudioProcessor::latencyFactor));

        auto buffer = input;
        h.process (buffer, 256);
        // Exact equality: with transparent settings each impulse must land exactly latency samples
        // later.
        for (int ch = 0; ch < 2; ++ch)
            CHECK (maxDelayedDifference (buffer, ch, input, ch, h.latency()) == 0.0f);
    }

    SECTION ("changed while playing")
    {
        Harness h;
        h.transparent();
        // Starts from the mirrored lookahead, e.g. 7.7 starts at 2.3, so each run moves by a
        // different amount, and 5 does not move at all.
        h.set ("lookahead", 10.0f - lookahead);
        h.prepare (rate, 256);

        auto before = input;
        h.process (before, 256);
        h.set ("lookahead", lookahead);
        auto after = input;
        h.process (after, 256);

        // The change moves the split inside the delay; what enters afterwards keeps the total.
        const auto settled = h.latency() + 256;
        // From one host block past the latency on, the output must equal the input shifted by the
        // latency; the first latency + 256 samples may still hold the earlier buffer or the
        // change.
        for (int ch = 0; ch < 2; ++ch)
        {
            juce::AudioBuffer<float> tail (1, length - settled);
            tail.copyFrom (0, 0, after, ch, settled, length - settled);
            juce::AudioBuffer<float> expected (1, length - settled);
            // settled - latency is 256, so the expected tail is the input from sample 256 on.
            expected.copyFrom (0, 0, input, ch, settled - h.latency(), length - settled);
            CHECK (maxAbsDifference (tail.getReadPointer (0), expected.getReadPointer (0), length - settled) == 0.0f);
        }
    }
}

TEST_CASE ("Blocks longer than prepared run in prepared-size pieces", "[signalflow]")
{
    const auto fixture = drums (4);
    constexpr int prepared = 64;
    // Sizes above 64 are cut by the processor, 64 and below reach it unchanged, and 3 is shorter
    // than prepared.
    const std::vector<int> hostSizes { 1000, 4096, 64, 65, 3 };

    // The same signal cut the way the processor cuts it, in blocks it was prepared for.
    std::vector<int> pieces;
    for (auto size : hostSizes)
    {
        // Cuts each host size into prepared-size pieces, e.g. 1000 gives fifteen pieces of 64 and
        // one of 40, and 65 gives 64 and 1.
        for (int left = size; left > 0; left -= prepared)
            pieces.push_back (juce::jmin (left, prepared));
    }

    // Both lists sum to 5228 samples per cycle and cut at the same places, so as process cycles
    // them the two renders stay aligned to the buffer's end.
    const auto render = [&] (const std::vector<int>& sizes)
    {
        Harness h;
        h.everythingOn();
        h.drumGate();
        h.set ("sidechainToggle", 1.0f);
        h.prepare (48000.0, prepared);
        auto buffer = hostBuffer (fixture.main, 2, &fixture.sideChain, 2);
        h.process (buffer, sizes);
        return buffer;
    };

    const auto oversized = render (hostSizes);
    const auto reference = render (pieces);
    // Bit-for-bit equality shows that the processor's own splitting matches a host that sends
    // prepared-size blocks.
    CHECK (sameChannel (oversized, 0, reference, 0));
    CHECK (sameChannel (oversized, 1, reference, 1));
}

TEST_CASE ("Preparing again with the same settings keeps the state, a new block size starts afresh", "[signalflow][prepare]")
{
    const auto fixture = drums (3);
    // Just after the first hit, where the gate is releasing and the debleed filters are sweeping;
    // on a block boundary, so both runs see the same blocks.
    const auto split = (fixture.hitStarts[0] + fixture.samplesFor (0.07)) / 128 * 128;

    const auto render = [&]
    {
        Harness h;
        h.everythingOn();
        h.drumGate();
        // A release of 200 keeps the gate moving around the split, so lost state would show in the
        // output.
        h.set ("release", 200.0f);
        h.prepare (48000.0, 128);
        auto buffer = fixture.main;
        h.process (buffer, 128);
        return std::make_pair (std::move (buffer), h.latency());
    };

    // Keeps the uninterrupted output and its latency for both sections.
    const auto [reference, latency] = render();

    const auto renderInterrupted = [&] (int blockSize)
    {
        Harness h;
        h.everythingOn();
        h.drumGate();
        h.set ("release", 200.0f);
        h.prepare (48000.0, 128);
        auto buffer = fixture.main;
        // Two non-owning views over one buffer, split at split, which is rounded down to a
        // multiple of 128 (e.g. 10050 gives 9984); processing them in turn fills the buffer that
        // is returned.
        juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0, split);
        juce::AudioBuffer<float> second (buffer.getArrayOfWritePointers(), 2, split, buffer.getNumSamples() - split);
        h.process (first, 128);
        // Prepares again mid-stream, with either the same or a new block size.
        h.prepare (48000.0, blockSize);
        h.process (second, blockSize);
        return buffer;
    };

    SECTION ("same rate and block size")
    {
        const auto again = renderInterrupted (128);
        // Identical output means preparing with unchanged rate and block size keeps every state
        // that affects the output.
        CHECK (sameChannel (again, 0, reference, 0));
        CHECK (sameChannel (again, 1, reference, 1));
    }

    SECTION ("another block size")
    {
        // Preparation empties the delay: the next latency's worth of output is silence where
        // the uninterrupted run still plays the hit's tail.
        const auto again = renderInterrupted (256);
        // Silence right after the split in the re-prepared run, where the reference still has
        // signal, shows the delay was emptied.
        CHECK (again.getMagnitude (0, split, latency) == 0.0f);
        CHECK (reference.getMagnitude (0, split, latency) > 1.0e-3f);
    }
}

//==============================================================================
TEST_CASE ("On a drum track the bleed drops by the floor and every hit passes with its onset", "[signalflow][drums]")
{
    struct Case
    {
        double rate;
        int blockSize;
        float lookaheadMs;
        bool onsetIntact;
    };
    // Lookahead of 0, 2, 5 and 10 ms, blocks of 1 to 4096 including odd sizes, and rates from
    // 22.05 to 192 kHz; only the run without lookahead expects a cut onset.
    const auto c = GENERATE (Case { 48000.0, 128, 2.0f, true }, Case { 48000.0, 128, 10.0f, true }, Case { 48000.0, 128, 0.0f, false },
                             Case { 44100.0, 1, 2.0f, true }, Case { 22050.0, 7, 2.0f, true }, Case { 192000.0, 4096, 2.0f, true },
                             Case { 96000.0, 333, 5.0f, true });
    INFO (c.rate << " Hz, block " << c.blockSize << ", lookahead " << c.lookaheadMs << " ms");

    const auto fixture = drums (4, c.rate);
    Harness h;
    h.drumGate(); // floor -30 dB, threshold -25 dBFS: between the -3 dBFS hits and the -40 dBFS bleed
    h.set ("lookahead", c.lookaheadMs);
    h.prepare (c.rate, c.blockSize);
    auto output = fixture.main;
    h.process (output, c.blockSize);

    const auto latency = h.latency();
    const auto& input = fixture.main;
    // Seconds to samples at the fixture's rate.
    const auto window = [&] (double seconds) { return fixture.samplesFor (seconds); };
    // Output level over input level in dB for the same span, with the output read latency samples
    // later.
    const auto ratioDb = [&] (int ch, int start, int length)
    { return decibels (test_support::rms (output, ch, start + latency, length) / test_support::rms (input, ch, start, length)); };

    for (size_t hit = 0; hit < fixture.hitStarts.size(); ++hit)
    {
        const auto start = fixture.hitStarts[hit];

        for (int ch = 0; ch < 2; ++ch)
        {
            INFO ("hit " << hit << ", channel " << ch);

            // Between hits, after the gate has closed and before the lookahead opens it again.
            const auto bleedEnd = start - window (0.002 + c.lookaheadMs * 0.001);
            // Bleed window from 60 ms before the hit to 2 ms plus the lookahead before it, e.g. 4
            // ms (192 samples at 48 kHz) with 2 ms lookahead.
            CHECK (ratioDb (ch, start - window (0.06), bleedEnd - (start - window (0.06))) == Approx (-30.0).margin (0.5));

            // The hit's body passes unchanged.
            CHECK (ratioDb (ch, start, window (0.05)) == Approx (0.0).margin (0.1));

            // Onset: first sample clearly above the bleed, and the energy of the first millisecond.
            const auto inputOnset = test_support::firstSampleAbove (input, ch, start - window (0.001), window (0.005), 0.1f);
            // Onset is the first sample above 0.1 in a 5 ms search starting 1 ms before the hit;
            // the output search is shifted by the latency.
            const auto outputOnset = test_support::firstSampleAbove (output, ch, start - window (0.001) + latency, window (0.005), 0.1f);
            // The input must not cross 0.1 before the nominal hit start, or the onset comparisons
            // would measure bleed.
            REQUIRE (inputOnset >= start);
            const auto onsetDb = ratioDb (ch, start, window (0.001));

            if (c.onsetIntact)
            {
                // With lookahead the gate is already open, so the onset appears exactly latency
                // samples later and its first millisecond keeps its level within 0.05 dB.
                CHECK (outputOnset == inputOnset + latency);
                CHECK (onsetDb == Approx (0.0).margin (0.05));
            }
            else
            {
                // Without lookahead the gate is still opening while the onset goes through.
                CHECK (outputOnset >= inputOnset + latency + 5);
                CHECK (onsetDb < -0.1);
            }
        }
    }
}

//==============================================================================
namespace
{
// One bad-input scenario; value is used only by the loud-sample test, and burstLength 0 means no
// burst at all.
struct BadInputRun
{
    double rate = 48000.0;
    int blockSize = 128;
    float value = 0.0f;
    bool intoSideChain = false;
    int burstLength = 1;
    int burstStart = 0;
};

/** Everything on, an equaliser node boosting, the side-chain keying the gate or not; the drum
    track on the main bus and its trigger track on the side-chain, with a burst of `value`
    written over the main or side-chain samples (none for a NaN `burst`). */
juce::AudioBuffer<float> renderWithBurst (const test_support::DrumFixture& fixture, const BadInputRun& run, float burst)
{
    Harness h;
    h.everythingOn();
    h.drumGate();
    h.set ("outputClipType", 0.0f); // nothing to hide garbage behind
    h.set ("sidechainToggle", run.intoSideChain ? 1.0f : 0.0f);
    // A +12 dB peak node at 100 Hz, so the equaliser has a non-flat filter in the path.
    h.peakNode (1, 100.0f, 12.0f, 0.7f);
    h.prepare (run.rate, run.blockSize);

    auto buffer = hostBuffer (fixture.main, 2, &fixture.sideChain, 2);
    // The burst overwrites both main channels (0 and 1), or both side-chain channels (2 and 3),
    // from burstStart for burstLength samples.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = run.burstStart; i < run.burstStart + run.burstLength; ++i)
            buffer.setSample ((run.intoSideChain ? 2 : 0) + ch, i, burst);

    h.process (buffer, run.blockSize);
    // Drops the side-chain channels and keeps the first two, so callers compare only the main
    // output.
    buffer.setSize (2, buffer.getNumSamples(), true);
    return buffer;
}

/** Renders the run with every bad value, next to the run with zeros in their place and the
    run without a burst, and checks what is left of the bad samples. */
void checkRecovery (const test_support::DrumFixture& fixture, const BadInputRun& run, const juce::AudioBuffer<float>& untouched,
                    std::initializer_list<float> badValues)
{
    // The reference is the same run with zeros in the burst, not the untouched run: bad samples
    // must behave exactly like silence.
    const auto silenced = renderWithBurst (fixture, run, 0.0f);
    const auto numSamples = silenced.getNumSamples();
    // 50 ms after the burst ends, and settled 500 ms after that; e.g. a 480-sample burst at 10000
    // at 48 kHz gives 12880 and 36880.
    const auto recovered = run.burstStart + run.burstLength + fixture.samplesFor (0.05);
    const auto settled = recovered + fixture.samplesFor (0.5);
    // At least 100 ms must remain after settled, so the final comparison covers real samples.
    REQUIRE (settled < numSamples - fixture.samplesFor (0.1));

    for (int ch = 0; ch < 2; ++ch)
    {
        INFO ("channel " << ch);

        // 50 ms after the gap the output is the drum track again: only the states the gap left
        // (a gate releasing, a transient shaper rearming) separate it from the untouched run,
        // and half a second later nothing is left of them.
        const auto peakLevel = untouched.getMagnitude (ch, recovered, numSamples - recovered);
        // The zero-burst run must be within 10 % of the untouched run's peak from recovered on,
        // and within 0.1 % from settled on.
        CHECK (maxAbsDifference (silenced.getReadPointer (ch) + recovered, untouched.getReadPointer (ch) + recovered, numSamples - recovered) < 0.1f * peakLevel);
        CHECK (maxAbsDifference (silenced.getReadPointer (ch) + settled, untouched.getReadPointer (ch) + settled, numSamples - settled) < 1.0e-3f * peakLevel);
    }

    for (auto value : badValues)
    {
        INFO (value);
        const auto output = renderWithBurst (fixture, run, value);

        // Bad samples count as silence, so nothing of them reaches any state.
        for (int ch = 0; ch < 2; ++ch)
            CHECK (sameChannel (output, ch, silenced, ch));
    }
}

juce::AudioBuffer<float> renderUntouched (const test_support::DrumFixture& fixture, BadInputRun run)
{
    // A zero-length burst leaves the fixture's samples as they are.
    run.burstLength = 0;
    return renderWithBurst (fixture, run, 0.0f);
}
} // namespace

TEST_CASE ("Non-finite and absurdly large samples count as silence and poison nothing", "[signalflow][badinput]")
{
    using limits = std::numeric_limits<float>;
    // Five hits, so that bursts at or after hit 2 leave room for recovery before the end.
    const auto fixture = drums (5);

    for (const auto intoSideChain : { false, true })
    {
        BadInputRun run;
        run.intoSideChain = intoSideChain;
        const auto untouched = renderUntouched (fixture, run);

        for (const auto burstLength : { 1, 480 })
        {
            // One burst 150 ms after hit 1 starts, and one at the start of hit 2.
            for (const auto burstStart : { fixture.hitStarts[1] + fixture.samplesFor (0.15), fixture.hitStarts[2] })
            {
                INFO (burstLength << " samples at " << burstStart << " into the " << (intoSideChain ? "side-chain" : "main input"));
                run.burstLength = burstLength;
                run.burstStart = burstStart;
                // NaN, both infinities, ±1e30 and the largest finite float, plus 1001, just above
                // the 1000 that the loud-sample test still processes as audio.
                checkRecovery (fixture, run, untouched,
                               { limits::quiet_NaN(), limits::infinity(), -limits::infinity(), 1.0e30f, -1.0e30f,
                                 limits::max(), -limits::max(), 1001.0f });
            }
        }
    }
}

TEST_CASE ("Bad samples at odd sample rates and block sizes", "[signalflow][badinput]")
{
    struct Case
    {
        double rate;
        int blockSize;
    };
    const auto c = GENERATE (Case { 22050.0, 7 }, Case { 192000.0, 4096 }, Case { 44100.0, 1 });
    const auto intoSideChain = GENERATE (false, true);
    INFO (c.rate << " Hz, block " << c.blockSize << (intoSideChain ? ", into the side-chain" : ", into the main input"));

    const auto fixture = drums (5, c.rate);
    BadInputRun run;
    run.rate = c.rate;
    run.blockSize = c.blockSize;
    run.intoSideChain = intoSideChain;
    // A 3 ms burst starting 100 ms after hit 1.
    run.burstLength = fixture.samplesFor (0.003);
    run.burstStart = fixture.hitStarts[1] + fixture.samplesFor (0.1);
    checkRecovery (fixture, run, renderUntouched (fixture, run),
                   { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f });
}

TEST_CASE ("Loud but valid samples are processed and leave no lasting trace", "[signalflow][badinput]")
{
    // +60 dBFS is the largest sample taken as audio; a click that loud rings, then fades.
    const auto value = GENERATE (10.0f, -100.0f, 1000.0f);
    INFO (value);
    const auto fixture = drums (5);
    BadInputRun run;
    run.value = value;
    run.burstLength = 48;
    run.burstStart = fixture.hitStarts[1] + fixture.samplesFor (0.15);

    const auto output = renderWithBurst (fixture, run, run.value);
    const auto silenced = renderWithBurst (fixture, run, 0.0f);
    const auto settled = run.burstStart + fixture.samplesFor (0.5);

    for (int ch = 0; ch < 2; ++ch)
    {
        // Unlike the bad values, a loud burst must change the output.
        CHECK_FALSE (sameChannel (output, ch, silenced, ch));
        // The output peak must be at least half the burst, so the click is neither muted nor
        // clipped away, since clip type is 0.
        CHECK (output.getMagnitude (ch, 0, output.getNumSamples()) >= std::abs (value) * 0.5f);
        // Half a second after the burst starts, the output must match the zero-burst run within
        // 1e-4.
        CHECK (maxAbsDifference (output.getReadPointer (ch) + settled, silenced.getReadPointer (ch) + settled, output.getNumSamples() - settled) < 1.0e-4f);
    }
}

TEST_CASE ("A track of denormals comes out as silence and leaves no trace", "[signalflow][badinput]")
{
    const auto fixture = drums (2);
    const auto length = fixture.getNumSamples();

    const auto render = [&] (float fill)
    {
        Harness h;
        h.everythingOn();
        h.drumGate();
        h.set ("sidechainToggle", 1.0f);
        h.prepare (48000.0, 128);

        juce::AudioBuffer<float> quiet (4, length);
        // Alternating signs scaled by 1 to 7 times fill; with fill 1e-41, below the smallest
        // normal float of about 1.18e-38, all four channels are subnormal, and fill 0 gives the
        // silent reference.
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < length; ++i)
                quiet.setSample (ch, i, (i % 2 == 0 ? fill : -fill) * (1.0f + (float) (i % 7)));
        h.process (quiet, 128);

        auto drumsAfter = hostBuffer (fixture.main, 2, &fixture.sideChain, 2);
        h.process (drumsAfter, 128);
        // Both the processed quiet buffer and the drum output that followed it.
        return std::make_pair (quiet, drumsAfter);
    };

    const auto [denormalOut, drumsAfterDenormals] = render (1.0e-41f);
    const auto [silenceOut, drumsAfterSilence] = render (0.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        // Subnormal input must come out below 1e-30 on the main channels.
        CHECK (denormalOut.getMagnitude (ch, 0, length) < 1.0e-30f);
        // The drums afterwards must match those after silence within 1e-6, so nothing left by the
        // subnormals changes later output.
        CHECK (maxAbsDifference (drumsAfterDenormals.getReadPointer (ch), drumsAfterSilence.getReadPointer (ch), length) < 1.0e-6f);
    }
}

//==============================================================================
TEST_CASE ("processBlock allocates nothing, with or without the gate view", "[signalflow][realtime]")
{
    struct Case
    {
        double rate;
        int preparedBlock;
        std::vector<int> hostBlocks;
    };
    // Host lists mix sizes equal to, above and below the prepared size, and a zero-length block.
    const auto c = GENERATE (Case { 48000.0, 128, { 128 } }, Case { 22050.0, 7, { 7, 3 } }, Case { 192000.0, 4096, { 4096, 1000 } },
                             Case { 44100.0, 1, { 1 } }, Case { 96000.0, 256, { 256, 1000, 0, 17 } });
    // With the setting below, three GENERATEs give 5 cases times 2 view options times 4 settings,
    // 40 runs.
    const auto withView = GENERATE (false, true);

    enum class Setting
    {
        gateOnly,
        everythingOn,
        sideChainSolo,
        sideChainListen
    };
    const auto setting = GENERATE (Setting::gateOnly, Setting::everythingOn, Setting::sideChainSolo, Setting::sideChainListen);
    INFO (c.rate << " Hz, prepared for " << c.preparedBlock << (withView ? ", gate view installed" : "") << ", setting " << (int) setting);

    const auto fixture = drums (2, c.rate);
    Harness h;
    h.prepare (c.rate, c.preparedBlock);

    // Parameters are set after prepare here, so changes made while prepared are covered as well.
    if (setting != Setting::gateOnly)
        h.everythingOn();
    if (setting == Setting::sideChainSolo || setting == Setting::sideChainListen)
        h.set ("sidechainToggle", 1.0f);
    if (setting == Setting::sideChainSolo)
        h.soloNode (2);
    if (setting == Setting::sideChainListen)
        h.set ("sidechainListen", 1.0f);

    std::shared_ptr<BrimvaleAudioProcessor::Visualisation> view;
    if (withView)
    {
        view = std::make_shared<BrimvaleAudioProcessor::Visualisation> (h.processor);
        h.processor.setVisualisation (view);
    }

    auto buffer = hostBuffer (fixture.main, 2, &fixture.sideChain, 2);
    h.process (buffer, c.hostBlocks); // checks every call

    if (view != nullptr)
    {
        // The pushes arrived: the detector trace shows the hits.
        std::vector<juce::Range<float>> points ((size_t) view->getDetectorTrace().getBufferSize());
        view->getDetectorTrace().copyLevels (0, points.data(), (int) points.size());
        // At least one point with its upper end above 0 shows the view received data while
        // processing ran.
        CHECK (std::any_of (points.begin(), points.end(), [] (auto point) { return point.getEnd() > 0.0f; }));
    }
}

TEST_CASE ("A busy display lock skips the gate view instead of waiting", "[signalflow][realtime]")
{
    Harness h;
    h.prepare (48000.0, 128);
    auto view = std::make_shared<BrimvaleAudioProcessor::Visualisation> (h.processor);
    h.processor.setVisualisation (view);
    view->getDetectorTrace().setSamplesPerBlock (1);

    juce::WaitableEvent locked, release;
    // The thread takes mDisplayLock and holds it until release is signalled or 10 s pass.
    std::thread editor ([&]
    {
        const juce::ScopedLock lock (h.processor.mDisplayLock);
        locked.signal();
        release.wait (10000);
    });
    // Waits until the lock is really held, so processing cannot start before it.
    REQUIRE (locked.wait (10000));

    std::vector<juce::Range<float>> before ((size_t) view->getDetectorTrace().getBufferSize());
    const auto newestBefore = view->getDetectorTrace().copyLevels (0, before.data(), (int) before.size());

    auto buffer = sine (2, 4800, 1000.0, 48000.0, 0.5f);
    h.process (buffer, 128); // returns although the lock is held elsewhere

    std::vector<juce::Range<float>> after (before.size());
    const auto newestAfter = view->getDetectorTrace().copyLevels (0, after.data(), (int) after.size());
    // An unchanged newest index shows that data arriving while the lock was busy was dropped, not
    // queued or waited for.
    CHECK (newestAfter == newestBefore);

    release.signal();
    // Joined before more processing, so the lock is free again.
    editor.join();

    auto more = sine (2, 4800, 1000.0, 48000.0, 0.5f);
    h.process (more, 128);
    // With the lock free, the view updates again.
    CHECK (view->getDetectorTrace().copyLevels (0, after.data(), (int) after.size()) != newestBefore);
}
