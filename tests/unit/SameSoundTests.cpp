// The processor's output at many settings, compared with renders of an earlier, plainer version
// of the signal path kept in tests/data/same-sound. Speed work must not change the sound: every
// stored sample must match within 1e-6 of full scale.
//
// To record new references after a change that is meant to alter the sound, run
//   SORVANTA_WRITE_SAME_SOUND=tests/data/same-sound build/tests/sorvanta_tests "[samesound]"
// from the repository's root, listen, and commit the files with the change. A change meant to
// keep every sample as it was can be checked exactly with SORVANTA_SAME_SOUND_TOLERANCE=0.

#include "core/PluginProcessor.h"
#include "support/DrumFixture.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<juce::String, float>>;

/** Parameter values written while the audio runs, before the block that starts at or after a time. */
struct Change
{
    // Compared with block start positions as seconds times the sample rate: at 48000 Hz, 0.17 s is
    // sample 8160, so with 128-sample blocks (starting at 8064 and 8192) the change is written
    // just before the block at 8192.
    double seconds;
    Settings settings;
};

// One reference render. Its name is both the reference file's stem and the section's name, so
// names must differ. The fields are filled by position in scenarios().
struct Scenario
{
    const char* name;
    double sampleRate;
    // Must hold at least one size, because render() dereferences the largest element to size its
    // preparation.
    std::vector<int> blockSizes; ///< host block sizes, cycled
    Settings settings;           ///< before the first block
    std::vector<Change> changes;
    // When true, the main input and output are mono while the sidechain input stays stereo. The
    // stored data then holds one channel per frame instead of two.
    bool monoMain = false;
    // -1 leaves the selection untouched; 0 to 5 pick one of the six entries that soloNode()
    // writes.
    int soloNode = -1;           ///< equaliser node soloed from the start
};

// Every stored frame is this many frames apart: an error in any filter or follower state spreads
// over many samples, so a prime stride that never lines up with the blocks sees it.
constexpr int frameStride = 11;
// Largest absolute difference allowed per stored value, with full scale taken as 1.0. The
// SORVANTA_SAME_SOUND_TOLERANCE environment variable replaces it.
constexpr float tolerance = 1.0e-6f;

// Values are in each parameter's own units; set() converts them to 0..1 through the parameter's
// range.
const Settings everythingOn {
    { "spike", 50.0f }, { "punch", 50.0f }, { "fat", 50.0f }, { "debleed", 1.0f },
    { "lpAmount", 2.0f }, { "hpAmount", 2.0f }, { "lpFreq", 50.0f }, { "hpFreq", 50.0f },
    { "outputClipType", 1.0f }, { "sidechainToggle", 1.0f },
};

// Prefixed to most single-module and moving scenarios so each runs with these four values in
// place. Entries appended after it are written later by set().
const Settings drumGate { { "threshold", -30.0f }, { "attack", 1.0f }, { "hold", 20.0f }, { "release", 40.0f } };

// Takes a by value and extends that copy, so neither operand changes. Because b's entries follow
// a's and set() writes in order, a repeated id ends with b's value: everything-on-mono writes
// sidechainToggle 1, then 0, and renders with 0.
Settings operator+ (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Sizes include a single sample, primes and non-powers of two. One cycle totals 486 samples, and
// the largest, 250, makes render() prepare for 256.
const std::vector<int> oddBlocks { 1, 7, 33, 128, 250, 64, 3 };

// Aggregate fields in order: name, sample rate, block sizes, opening settings, changes, then the
// optional monoMain and soloNode. Changes must be listed in ascending time, because render() walks
// them with one cursor and stops at the first one not yet due.
std::vector<Scenario> scenarios()
{
    return {
        { "defaults", 48000.0, { 128 }, {}, {} },
        { "defaults-44k-odd-blocks", 44100.0, oddBlocks, {}, {} },
        { "everything-on", 48000.0, { 128 }, everythingOn, {} },
        { "everything-on-44k-odd-blocks", 44100.0, oddBlocks, everythingOn, {} },
        { "everything-on-96k", 96000.0, { 512 }, everythingOn, {} },
        { "everything-on-22k", 22050.0, { 100 }, everythingOn, {} },
        { "everything-on-mono", 48000.0, { 128 }, everythingOn + Settings { { "sidechainToggle", 0.0f } }, {}, true },

        // Each module alone.
        { "spike", 48000.0, { 128 }, drumGate + Settings { { "spike", 80.0f } }, {} },
        { "punch", 48000.0, { 128 }, drumGate + Settings { { "punch", 70.0f }, { "speed", 30.0f }, { "duration", 60.0f } }, {} },
        { "fat", 48000.0, { 128 }, drumGate + Settings { { "fat", 70.0f }, { "transients", 60.0f } }, {} },
        { "equaliser", 48000.0, { 128 }, drumGate + Settings {
              { "filterGain2", 9.0f }, { "filterFreq2", 500.0f }, { "filterQual2", 2.0f },
              { "filterType0", 4.0f }, { "filterFreq0", 80.0f },
              { "filterType5", 3.0f }, { "filterGain5", -6.0f },
              { "filterType4", 0.0f }, { "filterFreq4", 6000.0f } }, {} },
        { "equaliser-solo", 48000.0, { 128 }, { { "filterGain3", 6.0f } }, {}, false, 3 },
        { "debleed-low-pass", 48000.0, { 128 }, drumGate + Settings { { "lpFreq", 70.0f }, { "lpAmount", 2.0f }, { "lpRelease", 30.0f } }, {} },
        { "debleed-high-pass", 48000.0, { 128 }, drumGate + Settings { { "hpFreq", 40.0f }, { "hpAmount", 0.0f }, { "hpRelease", 200.0f } }, {} },
        { "debleed-medium-both", 44100.0, oddBlocks, drumGate + Settings { { "lpFreq", 30.0f }, { "hpFreq", 60.0f }, { "lpAmount", 1.0f }, { "hpAmount", 1.0f } }, {} },
        { "debleed-off", 48000.0, { 128 }, drumGate + Settings { { "debleed", 0.0f } }, {} },
        { "clip-auto-loud", 48000.0, { 128 }, { { "inputGain", 6.0f }, { "outputClipType", 1.0f }, { "threshold", -40.0f }, { "punch", 100.0f } }, {} },
        { "clip-hard-loud", 48000.0, { 128 }, { { "inputGain", 6.0f }, { "outputClipType", 2.0f }, { "fat", 100.0f } }, {} },
        { "clip-off", 48000.0, { 128 }, { { "inputGain", 6.0f }, { "outputClipType", 0.0f } }, {} },
        { "gate-shape", 48000.0, { 128 }, drumGate + Settings {
              { "lookahead", 5.0f }, { "floor", -80.0f }, { "curve", 30.0f }, { "return", 6.0f }, { "outputGain", -3.0f } }, {} },
        { "gate-flip-synced", 48000.0, { 128 }, drumGate + Settings {
              { "flip", 1.0f }, { "syncSwitch", 1.0f }, { "releaseSync", 12.0f } }, {} },
        { "listen", 48000.0, { 128 }, everythingOn + Settings { { "sidechainListen", 1.0f } }, {} },

        // Changes while the audio runs.
        { "gains-leave-0-dB", 48000.0, { 128 }, drumGate, {
              { 0.17, { { "punch", 60.0f } } }, { 0.23, { { "spike", 40.0f } } }, { 0.29, { { "fat", 50.0f } } },
              { 0.35, { { "punch", 0.0f }, { "spike", 0.0f } } } } },
        { "gains-leave-0-dB-odd-blocks", 44100.0, oddBlocks, drumGate, {
              { 0.13, { { "fat", 40.0f } } }, { 0.21, { { "spike", 70.0f } } }, { 0.3, { { "fat", 0.0f }, { "punch", 20.0f } } } } },
        { "dynamics-switch", 48000.0, { 128 }, drumGate + Settings { { "punch", 50.0f }, { "fat", 50.0f } }, {
              { 0.12, { { "transientsOn", 0.0f } } }, { 0.25, { { "transientsOn", 1.0f } } }, { 0.31, { { "transients", 0.0f } } } } },
        { "debleed-macro-ramps", 48000.0, { 128 }, drumGate + Settings { { "debleed", 0.0f }, { "lpFreq", 50.0f }, { "hpFreq", 50.0f }, { "lpAmount", 2.0f }, { "hpAmount", 2.0f } }, {
              { 0.1, { { "debleed", 1.0f } } }, { 0.22, { { "debleed", 0.0f } } }, { 0.235, { { "debleed", 1.0f } } },
              { 0.3, { { "lpFreq", 80.0f }, { "hpFreq", 20.0f }, { "lpAmount", 0.0f } } } } },
        { "debleed-stage-counts-change", 48000.0, oddBlocks, drumGate + Settings { { "lpFreq", 60.0f }, { "hpFreq", 45.0f }, { "lpAmount", 0.0f }, { "hpAmount", 2.0f } }, {
              { 0.09, { { "lpAmount", 2.0f }, { "hpAmount", 1.0f } } }, { 0.17, { { "hpFreq", 0.0f } } },
              { 0.24, { { "hpFreq", 70.0f }, { "lpFreq", 0.0f }, { "hpRelease", 20.0f } } }, { 0.33, { { "lpFreq", 40.0f }, { "lpAmount", 1.0f } } } } },
        { "debleed-mixed-stages-mono-96k", 96000.0, oddBlocks, drumGate + Settings { { "lpFreq", 45.0f }, { "hpFreq", 65.0f }, { "lpAmount", 2.0f }, { "hpAmount", 0.0f }, { "lpRelease", 15.0f } }, {
              { 0.2, { { "lpAmount", 1.0f }, { "hpAmount", 2.0f } } } }, true },
        { "gate-moves", 44100.0, oddBlocks, drumGate, {
              { 0.08, { { "curve", 40.0f } } }, { 0.14, { { "curve", 100.0f }, { "floor", -60.0f } } },
              { 0.2, { { "flip", 1.0f } } }, { 0.26, { { "flip", 0.0f }, { "attack", 10.0f }, { "release", 120.0f } } },
              { 0.33, { { "hold", 1.0f }, { "floor", -80.0f }, { "return", 3.0f } } } } },
        { "equaliser-moves", 48000.0, { 128 }, drumGate, {
              { 0.1, { { "filterGain1", 6.0f } } }, { 0.2, { { "filterFreq1", 300.0f }, { "filterQual1", 3.0f } } },
              { 0.3, { { "filterGain1", 0.0f }, { "filterType5", 4.0f } } } } },
        { "settings-move", 96000.0, { 256 }, drumGate + everythingOn, {
              { 0.1, { { "lookahead", 8.0f }, { "outputClipType", 2.0f } } },
              { 0.2, { { "sidechainListen", 1.0f } } }, { 0.25, { { "sidechainListen", 0.0f }, { "threshold", -20.0f } } },
              { 0.3, { { "outputGain", -12.0f }, { "sidechainToggle", 0.0f }, { "outputClipType", 0.0f } } } } },
    };
}

// Three hits, at 0.05, 0.18 and 0.31 s, so the change times in scenarios() fall before, between
// and after them. The fixture decides the total length.
test_support::DrumFixture fixtureFor (double sampleRate)
{
    test_support::DrumFixtureSettings settings;
    settings.sampleRate = sampleRate;
    settings.numHits = 3;
    settings.firstHitSeconds = 0.05;
    settings.hitSpacingSeconds = 0.13;
    return test_support::makeDrumFixture (settings);
}

// Entries are written in list order through the host-notifying path, converted from the
// parameter's units. REQUIRE stops the scenario on an unknown id rather than letting it render
// with that parameter left as it was.
void set (ombrel::BrimvaleAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.mParameters.getParameter (id);
        REQUIRE (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// Writes the editor's selection as six booleans with only the given node true, then raises the
// soloNode flag. For example, node 3 gives false, false, false, true, false, false.
void soloNode (ombrel::BrimvaleAudioProcessor& processor, int node)
{
    auto nonAudio = processor.mParameters.state.getChildWithName ("NonAudioParameters");
    // REQUIRE stops the scenario if the state tree has no editor child to write into.
    REQUIRE (nonAudio.isValid());
    juce::Array<juce::var> selection;
    for (int i = 0; i < 6; ++i)
        selection.add (i == node);
    nonAudio.setProperty ("selectedFilters", selection, nullptr);
    nonAudio.setProperty ("soloNode", true, nullptr);
}

/** The scenario's output, every frameStride-th frame, channels interleaved. */
std::vector<float> render (const Scenario& scenario)
{
    const auto fixture = fixtureFor (scenario.sampleRate);
    const auto numSamples = fixture.getNumSamples();
    // Number of main channels, which is also the number of output channels stored per frame.
    const auto numMain = scenario.monoMain ? 1 : 2;

    ombrel::BrimvaleAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    const auto mainSet = scenario.monoMain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // Bus order is the main input first, then a stereo sidechain; the buffer below lays out its
    // channels in the same order.
    layout.inputBuses.add (mainSet);
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (mainSet);
    REQUIRE (processor.setBusesLayout (layout));

    const auto largestBlock = *std::max_element (scenario.blockSizes.begin(), scenario.blockSizes.end());
    // Blocks above 128 samples are prepared at the next power of two: 250 gives 256 and 512 stays
    // 512, while 128 and 100 are prepared as they are. The prepared size is thus never below any
    // block passed.
    const auto preparedBlock = largestBlock > 128 ? juce::nextPowerOfTwo (largestBlock) : largestBlock;
    // Set before prepareToPlay so that the rate and block size the processor reports agree with
    // the values it is prepared with.
    processor.setRateAndBufferSizeDetails (scenario.sampleRate, preparedBlock);
    processor.prepareToPlay (scenario.sampleRate, preparedBlock);

    // Opening settings are written after preparation and before the first block, so the first
    // block already runs with them.
    set (processor, scenario.settings);
    if (scenario.soloNode >= 0)
        soloNode (processor, scenario.soloNode);

    // The whole fixture is processed in place, main channels first and then the two sidechain
    // channels. After the loop, the main channels hold the output.
    juce::AudioBuffer<float> buffer (numMain + 2, numSamples);
    for (int ch = 0; ch < numMain; ++ch)
        buffer.copyFrom (ch, 0, fixture.main, ch, 0, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (numMain + ch, 0, fixture.sideChain, ch, 0, numSamples);

    juce::MidiBuffer midi;
    // nextChange indexes the next change not yet written. nextBlock counts blocks and, taken
    // modulo the list's size, cycles through blockSizes.
    size_t nextChange = 0, nextBlock = 0;
    for (int start = 0; start < numSamples;)
    {
        // Changes land only between blocks, never inside one. Several that fall due before one
        // block are all written before it, in list order.
        for (; nextChange < scenario.changes.size() && scenario.changes[nextChange].seconds * scenario.sampleRate <= start; ++nextChange)
            set (processor, scenario.changes[nextChange].settings);

        // The last block is cut to the samples left. With oddBlocks the 486-sample cycle simply
        // restarts, so block edges shift against the hits.
        const auto length = juce::jmin (scenario.blockSizes[nextBlock++ % scenario.blockSizes.size()], numSamples - start);
        // A view onto the big buffer's channels starting at sample start. It shares the buffer's
        // memory, so processBlock writes its output straight into buffer.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        // The MIDI buffer stays empty and is reused for every block.
        processor.processBlock (view, midi);
        start += length;
    }

    std::vector<float> frames;
    // Keeps the main channels only, interleaved, at every frameStride-th sample. A stereo render
    // of 10000 samples keeps samples 0, 11, … 9999, which is 910 frames or 1820 values.
    for (int i = 0; i < numSamples; i += frameStride)
        for (int ch = 0; ch < numMain; ++ch)
            frames.push_back (buffer.getSample (ch, i));
    return frames;
}

juce::File referenceFile (const juce::File& folder, const Scenario& scenario)
{
    // Each scenario maps to its name plus .f32 inside the folder.
    return folder.getChildFile (juce::String (scenario.name) + ".f32");
}

// Returns an empty vector when the file cannot be read, which the caller's size check then fails.
// Bytes beyond the last whole float are dropped by the division.
std::vector<float> readReference (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    juce::MemoryInputStream stream (data, false);
    std::vector<float> frames (data.getSize() / sizeof (float));
    for (auto& value : frames)
        value = stream.readFloat(); // little-endian
    return frames;
}

void writeReference (const juce::File& file, const std::vector<float>& frames)
{
    juce::MemoryOutputStream stream;
    for (auto value : frames)
        stream.writeFloat (value); // little-endian
    // REQUIRE stops the scenario if the file cannot be replaced, so a recording run does not
    // report a file it never wrote.
    REQUIRE (file.replaceWithData (stream.getData(), stream.getDataSize()));
}
} // namespace

TEST_CASE ("Every setting, block size, sample rate and change sounds as the reference renders", "[samesound]")
{
    // When this is set, the test records instead of comparing, and the path is resolved against
    // the current working directory, hence running from the repository's root. Otherwise the
    // build's SORVANTA_SAME_SOUND_FOLDER is read.
    const auto* writeFolder = std::getenv ("SORVANTA_WRITE_SAME_SOUND");
    const juce::File folder = writeFolder != nullptr ? juce::File::getCurrentWorkingDirectory().getChildFile (writeFolder)
                                                      : juce::File (SORVANTA_SAME_SOUND_FOLDER);

    for (const auto& scenario : scenarios())
    {
        // Each scenario is its own Catch2 section, so a failure names it. Catch2 reruns the test
        // case and enters one unvisited section per run, so each scenario renders on its own pass.
        DYNAMIC_SECTION (scenario.name)
        {
            const auto frames = render (scenario);

            if (writeFolder != nullptr)
            {
                REQUIRE (folder.createDirectory());
                writeReference (referenceFile (folder, scenario), frames);
                WARN ("recorded " << referenceFile (folder, scenario).getFullPathName());
                // In recording mode the comparison is skipped and the loop moves on to the next
                // scenario.
                continue;
            }

            const auto reference = readReference (referenceFile (folder, scenario));
            // A size mismatch means the reference no longer fits the render, for instance after
            // changing the fixture's length, frameStride or the channel count. It ends the
            // scenario before any values are paired.
            REQUIRE (reference.size() == frames.size());
            // A reference that is silent or nearly so would let a silent output pass, so the
            // reference must hold at least one value above 0.001.
            REQUIRE (std::any_of (reference.begin(), reference.end(), [] (float x) { return std::abs (x) > 1.0e-3f; }));

            auto worst = 0.0f;
            size_t worstIndex = 0;
            for (size_t i = 0; i < frames.size(); ++i)
            {
                // A NaN or infinite output counts as an infinite difference. A NaN difference
                // would compare false against worst and never be reported.
                const auto difference = std::isfinite (frames[i]) ? std::abs (frames[i] - reference[i]) : INFINITY;
                if (difference > worst)
                {
                    worst = difference;
                    worstIndex = i;
                }
            }

            const auto* toleranceText = std::getenv ("SORVANTA_SAME_SOUND_TOLERANCE");
            // worstIndex counts interleaved values: in a stereo scenario, index 101 is channel 1
            // of stored frame 50, which is sample 550.
            INFO ("largest difference " << worst << " at stored value " << worstIndex << " of " << frames.size());
            // The environment value is parsed with atof, so text that is not a number reads as 0
            // and demands an exact match.
            CHECK (worst <= (toleranceText != nullptr ? (float) std::atof (toleranceText) : tolerance));
        }
    }
}
