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

/** Drum material of one kind: hits of a pitch-dropping tone with a share of band-limited
    noise, and bleed of band-limited noise between them. */
struct Material
{
    int hits;
    double spacing, attack, decay;       // seconds
    double startHz, endHz, pitchDrop;    // the tone: Hz, Hz, seconds
    double noise, noiseLowHz, noiseHighHz; // share of the hit, band edges
    float bleedRms;
    double bleedCutoffHz, bleedToneHz;
};

// The kinds of track the factory presets are made for, hits from a sharp hi-hat to a slowly
// rising tom or room mic.
//                                 hits spacing attack decay  start  end  drop   noise  from   to      bleed  cutoff tone
const Material kick            {   6,   0.5,  0.004, 0.12,  150,   50, 0.03,  0.0,    0,     0,    0.02f, 6000, 220 };
const Material snare           {   6,   0.5,  0.002, 0.08,  240,  180, 0.01,  0.6, 1000,  8000,    0.03f, 9000, 220 }; // hat bleed
const Material tom             {   6,   0.8,  0.006, 0.3,   130,   95, 0.05,  0.1, 2000,  6000,    0.02f, 6000, 220 };
const Material hiHat           {   8,   0.25, 0.001, 0.03,  150,   50, 0.03,  1.0, 6000, 16000,    0.03f,  300,  60 }; // kick and snare thump
const Material overheads       {   6,   0.5,  0.002, 0.2,   240,  180, 0.01,  0.7, 2000, 12000,    0.04f, 9000, 220 }; // cymbal wash
const Material room            {   6,   0.5,  0.006, 0.25,  240,  180, 0.01,  0.5,  500,  6000,    0.03f, 4000, 220 };
const Material percussion      {   8,   0.3,  0.002, 0.1,   320,  260, 0.03,  0.2, 3000,  8000,    0.02f, 6000, 220 };

/** The material each factory preset is made for; the side-chain preset keys from clicks at
    the hits on the side-chain input. */
const std::map<juce::String, Material> materials {
    { "Debleed Heavy", snare },
    { "Hi-Hat Clean", hiHat },
    { "Kick Tight", kick },
    { "Overheads Duck Flip", overheads },
    { "Percussion Natural", percussion },
    { "Room Synced Eighth", room },
    { "Side-chain Keyed", kick },
    { "Snare Hat Bleed", snare },
    { "Toms Ring", tom },
};

/** The material as a track peaking at inputPeakDb. */
DrumFixture makeTrack (const Material& m)
{
    DrumFixtureSettings s;
    s.sampleRate = sampleRate;
    s.numHits = m.hits;
    s.hitSpacingSeconds = m.spacing;
    // Bleed for a whole spacing before the first hit too, as in the middle of a take.
    s.firstHitSeconds = m.spacing;
    s.hitAttackSeconds = m.attack;
    s.hitDecaySeconds = m.decay;
    s.hitStartHz = m.startHz;
    s.hitEndHz = m.endHz;
    s.pitchDropSeconds = m.pitchDrop;
    s.hitNoise = m.noise;
    s.hitNoiseHighPassHz = m.noiseLowHz;
    s.hitNoiseLowPassHz = m.noiseHighHz;
    s.bleedRms = m.bleedRms;
    s.bleedCutoffHz = m.bleedCutoffHz;
    s.bleedToneHz = m.bleedToneHz;

    auto fixture = test_support::makeDrumFixture (s);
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
            const auto material = materials.find (name);
            INFO ("every factory preset needs material to be rendered over");
            REQUIRE (material != materials.end());
            const auto fixture = makeTrack (material->second);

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
