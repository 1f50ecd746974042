// Display data (meters, clip flags, spectrum) is computed in full only while a handle exists,
// and the meters are right the moment one appears.

#include "core/PluginProcessor.h"
#include "support/DrumFixture.h"
#include "support/TestSupport.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <functional>
#include <vector>

using ombrel::BrimvaleAudioProcessor;
using ombrel::DataSource;

namespace
{
// Every generated signal is sampled at this rate, and each Instance both prepares and processes at
// it, in blocks of 128 samples; 0.5 s is 24000 samples, 187 full blocks plus one of 64.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

// A processor set up so the test signal reaches the meters unchanged; the gate opens for anything
// above -72 and the other stages are zeroed.
struct Instance
{
    BrimvaleAudioProcessor processor;
    juce::MidiBuffer midi;

    Instance()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        // The gate passes everything and nothing after it touches the level.
        set ("threshold", -72.0f);
        set ("floor", 0.0f);
        set ("debleed", 0.0f);
        set ("outputClipType", 0.0f);
    }

    // Takes a value in the parameter's own range and converts it to the 0..1 form the host call
    // expects; an unknown ID stops the test instead of dereferencing null.
    void set (const juce::String& id, float rawValue)
    {
        auto* parameter = processor.mParameters.getParameter (id);
        REQUIRE (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    /** Processes a copy of the signal (stereo main, silent side-chain) in host blocks. */
    void process (const juce::AudioBuffer<float>& signal)
    {
        // Four channels: 0 and 1 are the main stereo pair, 2 and 3 the side-chain, left cleared so
        // it stays silent.
        juce::AudioBuffer<float> buffer (4, signal.getNumSamples());
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal, ch % signal.getNumChannels(), 0, signal.getNumSamples());

        // The last view is shorter when the length is not a multiple of blockSize: 0.03 s is 1440
        // samples, 11 blocks of 128 plus one of 32.
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            // The view points into buffer's channels at offset start, so processBlock works in
            // place on the copy, never on the caller's signal.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 4, start, juce::jmin (blockSize, buffer.getNumSamples() - start));
            // The counter spans one processBlock call, so every block must run without a heap
            // allocation, with or without a handle.
            test_support::AllocationCounter counter;
            processor.processBlock (view, midi);
            REQUIRE (counter.allocations() == 0);
        }
    }

    // Returned by reference, so reads see whatever processBlock wrote into the processor's own
    // DataSource.
    DataSource& display() { return processor.mDataSource; }
};

// Length is seconds × sampleRate, truncated. The right channel is always 0.8 times the left, so a
// 0.5 sine gives peaks of 0.5 and 0.4.
juce::AudioBuffer<float> generate (double seconds, const std::function<float (double)>& sampleAt)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto value = sampleAt (i / sampleRate);
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, 0.8f * value);
    }
    return buffer;
}

// 3 kHz is the centre of bin 64 at 48 kHz.
float sine3k (double t, float amplitude) { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 3000.0 * t); }
} // namespace

TEST_CASE ("A display handle keeps the display data on while it or its moved-to copy lives", "[display]")
{
    DataSource source;
    CHECK_FALSE (source.isShown());

    {
        // Two handles on one source; it reports shown while either lives.
        auto first = source.acquire();
        auto second = source.acquire();
        CHECK (source.isShown());
        CHECK (first.get() == &source);

        // Releasing one of two handles keeps the source shown, and leaves that handle empty.
        first.release();
        CHECK (source.isShown());
        CHECK_FALSE (first);

        // A move transfers the hold without adding or dropping one; the moved-from handle is
        // empty.
        auto moved = std::move (second);
        CHECK_FALSE (second);
        CHECK (source.isShown());

        DataSource::Handle assigned;
        assigned = std::move (moved);
        CHECK (source.isShown());
        // Overwriting the last live handle with an empty one releases it, so the source is hidden
        // at once, before scope ends.
        assigned = DataSource::Handle {};
        CHECK_FALSE (source.isShown());
    }
    CHECK_FALSE (source.isShown());
}

TEST_CASE ("Without a handle the spectrum is left alone, with one it is right after one frame", "[display][spectrum]")
{
    Instance instance;
    const auto tone = generate (0.5, [] (double t) { return sine3k (t, 0.5f); });

    // With no handle, all 1024 bins stay at the -96 dB floor after half a second of a loud tone.
    instance.process (tone);
    for (int bin = 0; bin < 1024; ++bin)
        REQUIRE (instance.display().getMagnitudeInDecibel (bin, 0) == Approx (-96.0f));

    const auto handle = instance.processor.acquireDisplayData();
    REQUIRE (handle.get() == &instance.display());
    // 0.03 s is 1440 samples, enough for the first analysis frame once a handle exists.
    instance.process (generate (0.03, [] (double t) { return sine3k (t, 0.5f); }));

    // The signed maximum of 0.5 and 0.4 times the sine: each half-wave from one channel, a
    // fundamental of their mean, 0.45.
    CHECK (instance.display().getMagnitudeInDecibel (64, 0) == Approx (20.0 * std::log10 (0.45)).margin (0.1));
    // Bin 200 lies far from the 3 kHz tone, so leakage there must stay below -60 dB.
    CHECK (instance.display().getMagnitudeInDecibel (200, 0) < -60.0f);
}

TEST_CASE ("Meters kept without a handle read as the full computation when a handle appears", "[display][meter]")
{
    struct Case
    {
        const char* name;
        double seconds;
        std::function<float (double)> signal;
    };

    const auto drums = test_support::makeDrumFixture();
    const Case cases[] {
        { "steady tone", 0.5, [] (double t) { return sine3k (t, 0.3f); } },
        { "tone falling silent", 1.2, [] (double t) { return t < 0.4 ? sine3k (t, 0.9f) : 0.0f; } },
        { "decaying tone", 1.0, [] (double t) { return sine3k (t, 0.9f * (float) std::exp (-3.0 * t)); } },
        { "tone stepping down", 1.0, [] (double t) { return sine3k (t, t < 0.3 ? 0.8f : 0.05f); } },
        { "drums", drums.getNumSamples() / drums.getSampleRate(),
          [&drums] (double t) { return drums.main.getSample (0, juce::jmin ((int) (t * drums.getSampleRate()), drums.getNumSamples() - 1)); } },
    };

    for (const auto& c : cases)
    {
        DYNAMIC_SECTION (c.name)
        {
            const auto signal = generate (c.seconds, c.signal);

            // Both instances get the same signal; only shown holds a handle throughout, so hidden
            // runs the reduced path the whole time.
            Instance shown, hidden;
            const auto handle = shown.processor.acquireDisplayData();
            shown.process (signal);
            hidden.process (signal);

            // The handle is taken after processing, so these reads show what the reduced path
            // kept, with no further block run.
            const auto appeared = hidden.processor.acquireDisplayData();
            for (int meter : { DataSource::inputMeter, DataSource::outputMeter })
            {
                INFO ("meter " << meter);
                CHECK (hidden.display().getMeterLevel (meter) == Approx (shown.display().getMeterLevel (meter)).margin (0.1));
                // Above -72, the gate threshold set in Instance, so a meter left at its floor
                // cannot pass by matching another floor.
                CHECK (hidden.display().getMeterLevel (meter) > -72.0);
            }
        }
    }
}

TEST_CASE ("Clip flags kept without a handle: set by a clipping block, cleared two seconds later", "[display][meter]")
{
    Instance instance;
    // Past 0.05 s the amplitude is 1.2, above full scale, so both input and output flag clipping.
    instance.process (generate (0.1, [] (double t) { return sine3k (t, t > 0.05 ? 1.2f : 0.5f); }));
    CHECK (instance.display().getChannelIsClipped (DataSource::inputMeter));
    CHECK (instance.display().getChannelIsClipped (DataSource::outputMeter));

    // The last clipping sample was at 0.1 s; 1.9 s later, under two seconds have passed, so the
    // input flag holds.
    instance.process (generate (1.9, [] (double t) { return sine3k (t, 0.5f); }));
    CHECK (instance.display().getChannelIsClipped (DataSource::inputMeter));

    // Another 0.2 s brings the time since clipping to 2.1 s, past the two-second hold, so both
    // flags clear.
    instance.process (generate (0.2, [] (double t) { return sine3k (t, 0.5f); }));
    CHECK_FALSE (instance.display().getChannelIsClipped (DataSource::inputMeter));
    CHECK_FALSE (instance.display().getChannelIsClipped (DataSource::outputMeter));
    // No handle was ever taken, so the flags above were kept on the reduced path.
    CHECK_FALSE (instance.display().isShown());
}
