// Every factory preset over the drum material it is made for, recorded as usual (peaking at
// -3 dBFS, the hits with their decays and bleed between them). A factory preset must not make
// such a track reach full scale, and the gate must be open for the first milliseconds of each
// hit instead of cutting into its attack. Only the rendered output is measured.

#include "core/PluginProcessor.h"
#include "presets/PresetManager.h"
#include "support/DrumFixture.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <map>

using test_support::DrumFixture;
using test_support::DrumFixtureSettings;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr float inputPeakDb = -3.0f;
constexpr double onsetSeconds = 0.002;

const juce::File presetFolder { SORVANTA_FACTORY_PRESET_FOLDER };

DrumFixtureSettings kick()
{
    DrumFixtureSettings s;
    s.sampleRate = sampleRate;
    s.numHits = 6;
    s.hitSpacingSeconds = 0.5;
    s.hitDecaySeconds = 0.12;
    s.hitStartHz = 150.0;
    s.hitEndHz = 50.0;
    s.pitchDropSeconds = 0.03;
    s.bleedRms = 0.02f;
    s.bleedCutoffHz = 6000.0;
    s.hitAttackSeconds = 0.004;
    return s;
}

DrumFixtureSettings snare()
{
    auto s = kick();
    s.hitDecaySeconds = 0.08;
    s.hitStartHz = 240.0;
    s.hitEndHz = 180.0;
    s.pitchDropSeconds = 0.01;
    s.hitNoise = 0.6;
    s.hitNoiseHighPassHz = 1000.0;
    s.hitNoiseLowPassHz = 8000.0;
    s.bleedRms = 0.03f;
    s.bleedCutoffHz = 9000.0; // the hi-hat beside it
    s.hitAttackSeconds = 0.002;
    return s;
}

DrumFixtureSettings tom()
{
    auto s = kick();
    s.hitSpacingSeconds = 0.8;
    s.hitDecaySeconds = 0.3;
    s.hitStartHz = 130.0;
    s.hitEndHz = 95.0;
    s.pitchDropSeconds = 0.05;
    s.hitNoise = 0.1;
    s.hitNoiseHighPassHz = 2000.0;
    s.hitNoiseLowPassHz = 6000.0;
    s.hitAttackSeconds = 0.006;
    return s;
}

DrumFixtureSettings hiHat()
{
    auto s = kick();
    s.numHits = 8;
    s.hitSpacingSeconds = 0.25;
    s.hitDecaySeconds = 0.03;
    s.hitNoise = 1.0;
    s.hitNoiseHighPassHz = 6000.0;
    s.hitNoiseLowPassHz = 16000.0;
    s.bleedRms = 0.03f;
    s.bleedCutoffHz = 300.0; // kick and snare thump under the hats
    s.bleedToneHz = 60.0;
    s.hitAttackSeconds = 0.001;
    return s;
}

DrumFixtureSettings overheads()
{
    auto s = snare();
    s.hitDecaySeconds = 0.2;
    s.hitNoise = 0.7;
    s.hitNoiseHighPassHz = 2000.0;
    s.hitNoiseLowPassHz = 12000.0;
    s.bleedRms = 0.04f; // cymbal wash between the hits
    s.hitAttackSeconds = 0.002;
    return s;
}

DrumFixtureSettings room()
{
    auto s = snare();
    s.hitDecaySeconds = 0.25;
    s.hitNoise = 0.5;
    s.hitNoiseHighPassHz = 500.0;
    s.hitNoiseLowPassHz = 6000.0;
    s.bleedRms = 0.03f;
    s.bleedCutoffHz = 4000.0;
    s.hitAttackSeconds = 0.006;
    return s;
}

DrumFixtureSettings percussion()
{
    auto s = kick();
    s.numHits = 8;
    s.hitSpacingSeconds = 0.3;
    s.hitDecaySeconds = 0.1;
    s.hitStartHz = 320.0;
    s.hitEndHz = 260.0;
    s.hitNoise = 0.2;
    s.hitNoiseHighPassHz = 3000.0;
    s.hitNoiseLowPassHz = 8000.0;
    s.hitAttackSeconds = 0.002;
    return s;
}

/** The material each factory preset is made for; the side-chain preset keys from clicks at
    the hits on the side-chain input. */
const std::map<juce::String, DrumFixtureSettings>& materials()
{
    static const std::map<juce::String, DrumFixtureSettings> table {
        { "Debleed Heavy", snare() },
        { "Hi-Hat Clean", hiHat() },
        { "Kick Tight", kick() },
        { "Overheads Duck Flip", overheads() },
        { "Percussion Natural", percussion() },
        { "Room Synced Eighth", room() },
        { "Side-chain Keyed", kick() },
        { "Snare Hat Bleed", snare() },
        { "Toms Ring", tom() },
    };
    return table;
}

DrumFixture makeMaterial (DrumFixtureSettings settings)
{
    // Bleed for a whole spacing before the first hit too, so that every hit comes as in the
    // middle of a take.
    settings.firstHitSeconds = settings.hitSpacingSeconds;
    auto fixture = test_support::makeDrumFixture (settings);
    const auto gain = juce::Decibels::decibelsToGain (inputPeakDb) / fixture.main.getMagnitude (0, fixture.getNumSamples());
    fixture.main.applyGain (gain);
    fixture.hitsOnly.applyGain (gain);
    fixture.bleedOnly.applyGain (gain);
    return fixture;
}

/** The processor's output over the fixture, on the input's timeline (the latency removed). */
juce::AudioBuffer<float> render (ombrel::BrimvaleAudioProcessor& processor, const DrumFixture& fixture)
{
    processor.prepareToPlay (sampleRate, blockSize);
    const auto latency = processor.getLatencySamples();
    const auto length = fixture.getNumSamples();

    juce::AudioBuffer<float> output (2, length), block (4, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length + latency; start += blockSize)
    {
        block.clear();
        const auto available = juce::jlimit (0, blockSize, length - start);
        for (int ch = 0; ch < 2; ++ch)
        {
            block.copyFrom (ch, 0, fixture.main, ch, start, available);
            block.copyFrom (ch + 2, 0, fixture.sideChain, ch, start, available);
        }

        processor.processBlock (block, midi);

        // Sample i of the block belongs to input sample start + i - latency.
        const auto first = juce::jmax (0, latency - start);
        const auto last = juce::jmin (blockSize, length + latency - start);
        for (int ch = 0; ch < 2 && first < last; ++ch)
            output.copyFrom (ch, start + first - latency, block, ch, first, last - first);
    }

    return output;
}

double energy (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    return sum;
}
} // namespace

TEST_CASE ("Factory presets keep a normally recorded track below full scale and its onsets whole", "[presets][factory][levels]")
{
    const auto files = presetFolder.findChildFiles (juce::File::findFiles, false, "*.ovb");
    REQUIRE_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension();

        DYNAMIC_SECTION (name)
        {
            const auto material = materials().find (name);
            INFO ("every factory preset needs material to be rendered over");
            REQUIRE (material != materials().end());
            const auto fixture = makeMaterial (material->second);

            // As the preset is loaded, and with the clip stage off: the level must be right
            // before any limiting.
            for (const auto clipOff : { false, true })
            {
                ombrel::BrimvaleAudioProcessor processor;
                ombrel::PresetManager manager (processor, presetFolder.getFullPathName().toStdString());
                REQUIRE (manager.loadPreset (file.getFullPathName().toStdString()).status == ombrel::PresetManager::LoadStatus::loaded);
                if (clipOff)
                    processor.mParameters.getParameter ("outputClipType")->setValueNotifyingHost (0.0f);

                const auto output = render (processor, fixture);
                const auto peakDb = juce::Decibels::gainToDecibels (output.getMagnitude (0, output.getNumSamples()), -200.0f);

                INFO ((clipOff ? "clip off" : "as loaded") << ", output peak " << peakDb << " dBFS");
                CHECK (peakDb < 0.0f);

                const auto onset = juce::roundToInt (onsetSeconds * sampleRate);
                for (const auto start : fixture.hitStarts)
                {
                    const auto changeDb = 10.0 * std::log10 (energy (output, start, onset) / energy (fixture.main, start, onset));
                    INFO ("hit at " << start / sampleRate << " s: the first 2 ms changed by " << changeDb << " dB");
                    CHECK (std::abs (changeDb) <= 1.0);
                }
            }
        }
    }
}
