/*
 * Writes a folder of synthetic drum stems for the render benchmark. Each stem takes the next drum
 * from an eight-entry kit, wrapping after eight, and builds its settings from it: a start offset
 * that repeats every four stems, enough hits to fill the length and a seed of index + 1, so equal
 * counts and lengths give the same files. Only the fixture's main buffer is written, as 24-bit
 * stereo WAV at the class's sample rate. One failed write returns an empty list, which callers
 * check against the count asked for.
 */
#include "StemFolder.h"

#include "support/DrumFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace render_bench
{
namespace
{
    struct Drum
    {
        const char* name;
        double startHz, endHz, noise, decaySeconds, spacingSeconds;
    };

    // Kick, snare, toms and cymbals: pitches, noise shares and decays a gate meets on a kit.
    constexpr Drum kit[] {
        { "kick", 160.0, 50.0, 0.0, 0.08, 0.5 },     { "snare", 240.0, 180.0, 0.5, 0.06, 1.0 },
        { "tom-high", 220.0, 160.0, 0.1, 0.15, 2.0 }, { "tom-floor", 110.0, 80.0, 0.1, 0.25, 2.0 },
        { "hat", 400.0, 400.0, 1.0, 0.03, 0.25 },     { "ride", 500.0, 500.0, 0.9, 0.3, 0.5 },
        { "conga", 330.0, 250.0, 0.2, 0.1, 0.75 },    { "crash", 450.0, 450.0, 1.0, 0.8, 4.0 },
    };
} // namespace

juce::Array<juce::File> StemFolder::write (const juce::File& folder, int stems, double seconds)
{
    folder.deleteRecursively();
    folder.createDirectory();

    juce::WavAudioFormat wav;
    juce::Array<juce::File> written;

    for (int index = 0; index < stems; ++index)
    {
        // The ninth stem is a kick again, but with seed 9 it differs from the first.
        const auto& drum = kit[(size_t) index % std::size (kit)];

        test_support::DrumFixtureSettings settings;
        settings.sampleRate = sampleRate;
        settings.hitStartHz = drum.startHz;
        settings.hitEndHz = drum.endHz;
        settings.hitNoise = drum.noise;
        settings.hitNoiseHighPassHz = drum.noise > 0.0 ? 2000.0 : 0.0;
        settings.hitDecaySeconds = drum.decaySeconds;
        settings.hitSpacingSeconds = drum.spacingSeconds;
        settings.firstHitSeconds = 0.05 * (index % 4);
        // 30 s of kick hits 0.5 s apart from 0 s gives 60 hits; the second snare starts at 0.05 s,
        // so (29.95 / 1.0) rounds to 30. There is always at least one.
        settings.numHits = juce::jmax (1, juce::roundToInt ((seconds - settings.firstHitSeconds) / drum.spacingSeconds));
        settings.bleedRms = 0.02f;
        settings.seed = (juce::uint32) index + 1u;
        const auto fixture = test_support::makeDrumFixture (settings);

        // Index 0 writes "01-kick.wav" and index 9 writes "10-snare.wav", so names sort in writing
        // order.
        const auto file = folder.getChildFile (juce::String (index + 1).paddedLeft ('0', 2) + "-" + drum.name + ".wav");
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (fixture.main, 0, fixture.getNumSamples()))
            return {};
        written.add (file);
    }
    return written;
}
} // namespace render_bench
