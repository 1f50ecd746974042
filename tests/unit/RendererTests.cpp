/*
 * Tests the offline renderer end to end through the render_fixture helpers: files are written,
 * rendered by runJob and read back, and the result is compared with the same processor run
 * in-process. Other tests drive the pieces around a render on their own: parameter text,
 * command-line parsing and output naming, side-chain alignment, error strings, cancellation, the
 * analysis meters, the summary and plot, and the demo tracks. Each render test works in a fresh
 * temporary folder and compares its file listing before and after, to show that a failed or
 * cancelled render leaves nothing behind. GENERATE runs each table row as a separate test run.
 */
#include <catch2/catch.hpp>

#include "core/PluginProcessor.h"
#include "render/AudioFiles.h"
#include "render/BatchRender.h"
#include "render/CommandLine.h"
#include "render/DemoTracks.h"
#include "render/OfflineRenderer.h"
#include "render/ParameterText.h"
#include "render/RenderAnalysis.h"
#include "render/RenderJob.h"
#include "render/RenderPlot.h"
#include "support/RenderFixture.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

using namespace ombrel::render;

using namespace render_fixture;

//==============================================================================
TEST_CASE ("A rendered file holds the samples the processor gives in-process", "[renderer][roundtrip]")
{
    // Each row picks a format, depth, channel count and latency choice. The AIFF and FLAC rows
    // check that integer formats keep their depth.
    struct Case
    {
        const char* format;
        int bits;
        int channels;
        bool keepLatency;
    };
    const auto c = GENERATE (Case { "wav", 32, 2, false }, Case { "wav", 32, 2, true }, Case { "wav", 32, 1, false },
                             Case { "wav", 24, 2, false }, Case { "aiff", 16, 2, false }, Case { "flac", 24, 1, false });
    CAPTURE (c.format, c.bits, c.channels, c.keepLatency);

    const auto folder = test_support::freshTemporaryFolder ("renderer-roundtrip");
    const auto inputFile = folder.getChildFile (juce::String ("drums.") + c.format);
    const auto outputFile = folder.getChildFile (juce::String ("gated.") + c.format);
    // Not a whole number of blocks, so the last block is a short one.
    writeAudio (inputFile, burstsWithBleed (c.channels, (int) (1.3 * rate)), c.format, c.bits);

    RenderJobSettings settings;
    settings.input = inputFile;
    settings.output = outputFile;
    settings.keepLatency = c.keepLatency;
    // The reference below gets the same tempo of 400, so values that depend on tempo agree between
    // the two.
    settings.tempo = 400.0;
    // The values are given as text in the forms a user types: with and without units, a division
    // name and choice names.
    settings.assignments = { { "threshold", "-30" }, { "floor", "-60 db" }, { "hold", "20 ms" }, { "lookahead", "2" },
                             { "releaseSync", "1/8 d" }, { "syncSwitch", "On" }, { "outputClipType", "auto" } };

    const auto result = runJob (settings);
    REQUIRE (result.outcome == RenderJob::Outcome::finished);
    // A finished render carries no error text.
    REQUIRE (result.error.isEmpty());

    // The reference reads the same (quantised) input and sets the same values directly.
    const auto input = readAudio (inputFile);
    // The text values map to these numbers: "1/8 d" is releaseSync index 8, "On" is 1 and "auto"
    // is clip type 1, as the parameter-text test below checks.
    const auto expected = processInProcess (input.samples, nullptr,
                                            { { "threshold", -30.0f }, { "floor", -60.0f }, { "hold", 20.0f }, { "lookahead", 2.0f },
                                              { "releaseSync", 8.0f }, { "syncSwitch", 1.0f }, { "outputClipType", 1.0f } },
                                            400.0, c.keepLatency);
    const auto output = readAudio (outputFile);

    // The output's format follows the input's, since both file names share an extension.
    CHECK (output.formatName == input.formatName);
    CHECK (output.bits == c.bits);
    CHECK (output.sampleRate == rate);
    // With keepLatency set, the output holds 441 samples more than the input; otherwise it has
    // exactly the input's length.
    CHECK (output.samples.getNumSamples() == input.samples.getNumSamples() + (c.keepLatency ? 441 : 0));

    // Exact in floating point; otherwise within one step of the output's integer encoding.
    const auto tolerance = c.bits == 32 ? 0.0f : 1.0f / (float) (1 << (c.bits - 1));
    CHECK (largestDifference (output.samples, expected) <= tolerance);

    // The gate did act: the bleed between the bursts is pulled down.
    CHECK (rmsDecibels (expected, 0.17, 0.24) < rmsDecibels (input.samples, 0.17, 0.24) - 20.0);
}

TEST_CASE ("Output format and bit depth follow the input unless told otherwise", "[renderer][roundtrip]")
{
    const auto folder = test_support::freshTemporaryFolder ("renderer-formats");
    const auto inputFile = folder.getChildFile ("in.wav");
    const auto signal = burstsWithBleed (2, (int) (0.6 * rate));
    // The input is a 24-bit WAV, so each row shows whether a depth of 24 carries over.
    writeAudio (inputFile, signal, "wav", 24);

    struct Case
    {
        const char* outputName;
        const char* format;
        int bits;
        const char* expectedFormat;
        int expectedBits;
    };
    // An empty format and a depth of 0 mean the output follows the input: the extension picks the
    // format and the input picks the depth, while Ogg Vorbis reads back as 16-bit. An output name
    // without an extension needs the format given.
    const auto c = GENERATE (Case { "out.wav", "", 0, "WAV file", 24 },
                             Case { "out.wav", "", 16, "WAV file", 16 },
                             Case { "out.flac", "", 0, "FLAC file", 24 },
                             Case { "out.aif", "", 0, "AIFF file", 24 },
                             Case { "out", "flac", 16, "FLAC file", 16 },
                             Case { "out.ogg", "", 0, "Ogg-Vorbis file", 16 });
    CAPTURE (c.outputName, c.format, c.bits);

    RenderJobSettings settings;
    settings.input = inputFile;
    settings.output = folder.getChildFile (c.outputName);
    settings.format = c.format;
    settings.bitDepth = c.bits;

    const auto result = runJob (settings);
    REQUIRE (result.outcome == RenderJob::Outcome::finished);

    const auto output = readAudio (settings.output);
    CHECK (output.formatName == c.expectedFormat);
    CHECK (output.bits == c.expectedBits);
    CHECK (output.samples.getNumChannels() == 2);
    // Channels and length carry over unchanged, since latency is removed by default.
    CHECK (output.samples.getNumSamples() == signal.getNumSamples());
}

//==============================================================================
TEST_CASE ("Parameter values are read from their own text", "[renderer][parameters]")
{
    // Each row gives a parameter, a text and the real value it must set. Continuous ranges get a
    // margin; choices and switches get none.
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
        float tolerance;
    };
    // Expected values from the catalogue's tables: clip types off/auto/clip = 0/1/2, filter modes
    // soft/medium/heavy = 0/1/2, the divisions in table order, filter types LP ... HP = 0 ... 4.
    const auto c = GENERATE (Case { "threshold", "-30", -30.0f, 0.006f },
                             Case { "threshold", " -30 dB ", -30.0f, 0.006f },
                             Case { "threshold", "-12.5db", -12.5f, 0.006f },
                             Case { "release", "120 ms", 120.0f, 0.006f },
                             Case { "curve", "50 %", 50.0f, 0.006f },
                             Case { "outputClipType", "auto", 1.0f, 0.0f },
                             Case { "outputClipType", "clip", 2.0f, 0.0f },
                             Case { "outputClipType", "off", 0.0f, 0.0f },
                             Case { "lpAmount", "heavy", 2.0f, 0.0f },
                             Case { "hpAmount", "Soft", 0.0f, 0.0f },
                             Case { "releaseSync", "1/8 d", 8.0f, 0.0f },
                             Case { "releaseSync", "1/8D", 8.0f, 0.0f },
                             Case { "releaseSync", "1 bar", 0.0f, 0.0f },
                             Case { "releaseSync", "1/64 t", 18.0f, 0.0f },
                             Case { "releaseSync", "4.0", 4.0f, 0.0f },
                             Case { "flip", "On", 1.0f, 0.0f },
                             Case { "flip", "ON", 1.0f, 0.0f },
                             Case { "sidechainToggle", "off", 0.0f, 0.0f },
                             Case { "filterType0", "HP", 4.0f, 0.0f },
                             Case { "filterType3", "lo shelf", 1.0f, 0.0f },
                             Case { "filterFreq2", "1.2 khz", 1200.0f, 0.5f },
                             Case { "filterFreq2", "800 Hz", 800.0f, 0.5f },
                             Case { "filterGain1", "-6 db", -6.0f, 0.006f });
    CAPTURE (c.id, c.text);

    // Each row uses a fresh processor, so earlier rows leave no values behind.
    ombrel::BrimvaleAudioProcessor processor;
    auto* parameter = processor.mParameters.getParameter (c.id);
    REQUIRE (parameter != nullptr);

    // Start away from the expected value so that a silent no-op cannot pass.
    parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);

    // apply must find the parameter, parse the text and set the value, and wasOk is checked before
    // the value is read.
    const auto applied = ParameterText::apply (processor.mParameters, c.id, c.text);
    REQUIRE (applied.wasOk());
    // convertFrom0to1 turns the normalised value back into the parameter's own units, such as dB,
    // ms or a choice index.
    CHECK (parameter->convertFrom0to1 (parameter->getValue()) == Approx (c.expected).margin (c.tolerance));
}

TEST_CASE ("Text that names no value of the parameter is an error and changes nothing", "[renderer][parameters]")
{
    // Each row pairs a bad text with a part of the reason the error must give.
    struct Case
    {
        const char* id;
        const char* text;
        const char* reason;
    };
    // Out-of-range numbers and numbers with the wrong unit share the range message. An empty text
    // gets the bare "a number", and choice parameters list their choices.
    const auto c = GENERATE (Case { "threshold", "loud", "a number from -72 to 6 db" },
                             Case { "threshold", "-100", "a number from -72 to 6 db" },
                             Case { "threshold", "-30 ms", "a number from -72 to 6 db" },
                             Case { "threshold", "", "a number" },
                             Case { "attack", "0", "from 0.02 to 150 ms" },
                             Case { "flip", "yes", "On or Off" },
                             Case { "releaseSync", "1/7", "\"1/8 d\"" },
                             Case { "releaseSync", "19", "index 0 to 18" },
                             Case { "releaseSync", "4.5", "index 0 to 18" },
                             Case { "outputClipType", "xyz", "\"off\", \"auto\", \"clip\"" },
                             Case { "lpAmount", "extreme", "\"soft\", \"medium\", \"heavy\"" },
                             Case { "filterFreq0", "10 hz", "a number from 20 to 20000 hz" },
                             Case { "filterFreq0", "1 kHz!", "a number" });
    CAPTURE (c.id, c.text);

    ombrel::BrimvaleAudioProcessor processor;
    auto* parameter = processor.mParameters.getParameter (c.id);
    REQUIRE (parameter != nullptr);
    // This is the normalised value before the call, which a failed apply must leave as it was.
    const auto before = parameter->getValue();

    const auto applied = ParameterText::apply (processor.mParameters, c.id, c.text);
    REQUIRE (applied.failed());
    // The message quotes the rejected text exactly as given, even when it is empty.
    CHECK (applied.getErrorMessage().contains ("\"" + juce::String (c.text) + "\""));
    CHECK (applied.getErrorMessage().contains (c.reason));
    CHECK (parameter->getValue() == before);
}

TEST_CASE ("An unknown parameter ID is an error that suggests a near match", "[renderer][parameters]")
{
    ombrel::BrimvaleAudioProcessor processor;

    // For "thresh" the whole message must be exactly this one line, with no suggestion.
    const auto unknown = ParameterText::apply (processor.mParameters, "thresh", "-30");
    REQUIRE (unknown.failed());
    CHECK (unknown.getErrorMessage() == "unknown parameter \"thresh\"");

    // An ID that differs only in case gets the correct ID as a suggestion.
    const auto wrongCase = ParameterText::apply (processor.mParameters, "Threshold", "-30");
    REQUIRE (wrongCase.failed());
    CHECK (wrongCase.getErrorMessage().contains ("did you mean \"threshold\""));
}

//==============================================================================
TEST_CASE ("Command lines are read into options or rejected with a reason", "[renderer][commandline]")
{
    SECTION ("a full command line")
    {
        // Options take their value as the next argument or after "=". "--set=flip=On" gives the
        // --set value "flip=On", which yields the ID flip and the text On.
        const auto parsed = parseCommandLine ({ "--preset", "kick.ovb", "--set", "releaseSync=1/8 d", "--set=flip=On", "-s", "key.wav",
                                                "--tempo=96.5", "--bits", "24", "--format", "FLAC", "--keep-latency", "-q",
                                                "--plot", "p.png", "--jobs=3", "in.wav", "-o", "out.flac" });
        REQUIRE (parsed.ok());
        const auto& o = parsed.options;
        CHECK (o.inputs == juce::StringArray { "in.wav" });
        CHECK (o.output == "out.flac");
        CHECK (o.preset == "kick.ovb");
        CHECK (o.sidechain == "key.wav");
        CHECK (o.plot == "p.png");
        // "FLAC" is stored in lower case.
        CHECK (o.format == "flac");
        CHECK (o.bitDepth == 24);
        REQUIRE (o.tempo.has_value());
        CHECK (*o.tempo == 96.5);
        CHECK (o.keepLatency);
        CHECK (o.quiet);
        CHECK (o.jobs == 3);
        // Assignments keep the order they had on the command line.
        REQUIRE (o.assignments.size() == 2);
        CHECK (o.assignments[0].id == "releaseSync");
        CHECK (o.assignments[0].text == "1/8 d");
        CHECK (o.assignments[1].id == "flip");
        CHECK (o.assignments[1].text == "On");
    }

    SECTION ("after --, names starting with a dash are inputs")
    {
        // "--" ends option parsing, so "-take1.wav" counts as an input file.
        const auto parsed = parseCommandLine ({ "--", "-take1.wav" });
        REQUIRE (parsed.ok());
        CHECK (parsed.options.inputs == juce::StringArray { "-take1.wav" });
    }

    SECTION ("the number of jobs: as typed, else one per core")
    {
        CHECK (parseCommandLine ({ "-j", "2", "a.wav", "b.wav" }).options.jobs == 2);
        // With no -j or --jobs, jobs stays 0, to be resolved later to the core count.
        CHECK (parseCommandLine ({ "a.wav" }).options.jobs == 0);
        // hardware_concurrency may return 0 when the count is unknown, so the default is at least
        // one thread.
        CHECK (BatchRender::defaultThreadCount() == (int) std::max (1u, std::thread::hardware_concurrency()));
        CHECK (BatchRender::threadsFor (8, 3) == 3);   // never more threads than files
    }

    SECTION ("mistakes")
    {
        struct Case
        {
            juce::StringArray arguments;
            const char* reason;
        };
        // Each row is a bad command line and part of its error. The rows cover missing inputs,
        // malformed values, out-of-range numbers and options that contradict each other.
        const auto c = GENERATE (Case { {}, "no input file" },
                                 Case { { "in.wav", "--bogus" }, "unknown option --bogus" },
                                 Case { { "in.wav", "--set", "threshold" }, "is not ID=VALUE" },
                                 Case { { "in.wav", "--set", "=3" }, "is not ID=VALUE" },
                                 Case { { "in.wav", "--set" }, "--set needs a value" },
                                 Case { { "in.wav", "--tempo", "fast" }, "not a tempo" },
                                 Case { { "in.wav", "--tempo", "0" }, "not a tempo" },
                                 Case { { "in.wav", "--bits", "12" }, "not 8, 16, 24 or 32" },
                                 Case { { "in.wav", "--format", "mp3" }, "unknown format" },
                                 Case { { "a.wav", "b.wav", "-o", "c.wav" }, "--out-dir" },
                                 Case { { "a.wav", "b.wav", "--plot", "p.png" }, "one input" },
                                 Case { { "a.wav", "-o", "c.wav", "--out-dir", "d" }, "either -o or --out-dir" },
                                 Case { { "--keep-latency=yes", "a.wav" }, "takes no value" },
                                 Case { { "--make-demo", "out", "a.wav" }, "takes no input files" },
                                 Case { { "a.wav", "--jobs", "0" }, "--jobs: \"0\" is not a whole number of files from 1 to 256" },
                                 Case { { "a.wav", "--jobs", "-2" }, "--jobs: \"-2\" is not a whole number" },
                                 Case { { "a.wav", "--jobs=four" }, "--jobs: \"four\" is not a whole number" },
                                 Case { { "a.wav", "-j", "1.5" }, "-j: \"1.5\"" },
                                 Case { { "a.wav", "--jobs=" }, "--jobs: \"\" is not a whole number" },
                                 Case { { "a.wav", "--jobs", "257" }, "from 1 to 256" },
                                 Case { { "a.wav", "--jobs" }, "--jobs needs a value" });
        CAPTURE (c.arguments.joinIntoString (" "));

        const auto parsed = parseCommandLine (c.arguments);
        // REQUIRE_FALSE ends the row if the line is accepted, before its error is read.
        REQUIRE_FALSE (parsed.ok());
        CHECK (parsed.error.contains (c.reason));
    }
}

TEST_CASE ("Outputs are named after their inputs unless named", "[renderer][commandline]")
{
    // The working folder need not exist, since only paths are built.
    const auto working = juce::File ("/work/session");

    CommandLineOptions options;
    options.inputs = { "kick.wav", "toms/floor.aiff" };
    options.outputFolder = "gated";
    options.format = "flac";
    options.sidechain = "/keys/kick-in.wav";

    // There is one job per input, with relative inputs and the relative output folder resolved
    // against the working folder.
    const auto jobs = settingsForInputs (options, working);
    REQUIRE (jobs.size() == 2);
    CHECK (jobs[0].input.getFullPathName() == "/work/session/kick.wav");
    // A derived name is the input's base name plus "-sorvanta", placed in the output folder, with
    // the requested format's extension.
    CHECK (jobs[0].output.getFullPathName() == "/work/session/gated/kick-sorvanta.flac");
    CHECK (jobs[1].output.getFullPathName() == "/work/session/gated/floor-sorvanta.flac");
    // Every job gets the side-chain, and an absolute path stays as given.
    CHECK (jobs[1].sidechain.getFullPathName() == "/keys/kick-in.wav");
    CHECK (jobs[1].preset == juce::File());
    CHECK_FALSE (jobs[0].outputNamed);   // a derived name keeps the input's extension, whatever it is

    // With no folder or format given, the output goes beside the input and keeps the input's
    // extension.
    CHECK (defaultOutputFor (juce::File ("/a/snare.aif"), {}, {}).getFullPathName() == "/a/snare-sorvanta.aif");
}

//==============================================================================
TEST_CASE ("The side-chain lines up with the input whatever its length", "[renderer][sidechain]")
{
    const auto folder = test_support::freshTemporaryFolder ("renderer-sidechain");
    // The input is one second long, and only the side-chain's length varies between rows.
    const auto length = (int) (1.0 * rate);

    // The main signal is steady; only the side-chain's bursts at 0.2 s and 0.7 s open the gate.
    juce::AudioBuffer<float> steady (2, length);
    // A fixed seed makes the noise the same on every run.
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            steady.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

    // Each row gives the side-chain's length, whether the 0.7 s burst falls within it, and the
    // warning expected.
    struct Case
    {
        const char* name;
        double sidechainSeconds;
        bool secondBurstHeard;
        const char* warning;
    };
    const auto c = GENERATE (Case { "equal", 1.0, true, "" },
                             Case { "shorter", 0.5, false, "shorter than the input" },
                             Case { "longer", 1.5, true, "longer than the input" });
    CAPTURE (c.name);

    // Bursts start at 0.2, 0.7 and 1.2 s. The 0.5 s side-chain ends before the second, and only
    // the 1.5 s one holds the third.
    const auto sidechain = toneBursts ((int) (c.sidechainSeconds * rate), { 0.2, 0.7, 1.2 }, 0.05, 0.8f);
    const auto inputFile = folder.getChildFile ("main.wav");
    const auto sidechainFile = folder.getChildFile ("key.wav");
    const auto outputFile = folder.getChildFile ("out.wav");
    writeAudio (inputFile, steady);
    writeAudio (sidechainFile, sidechain);

    RenderJobSettings settings;
    settings.input = inputFile;
    settings.sidechain = sidechainFile;
    settings.output = outputFile;
    // The reference below sets the same values, with sidechainToggle switched on as well.
    settings.assignments = { { "threshold", "-20" }, { "floor", "-80" }, { "hold", "10" }, { "release", "15" },
                             { "transientsOn", "Off" }, { "debleed", "Off" } };

    const auto result = runJob (settings);
    REQUIRE (result.outcome == RenderJob::Outcome::finished);
    // An equal length must give no warning; otherwise a warning must name the mismatch.
    if (juce::String (c.warning).isEmpty())
        CHECK (result.warnings.isEmpty());
    else
        CHECK (result.warnings.joinIntoString ("\n").contains (c.warning));

    const auto output = readAudio (outputFile).samples;
    // The output has the input's length, whatever the side-chain's length.
    REQUIRE (output.getNumSamples() == length);

    // Same as the processor in-process with the side-chain bus fed the file's samples.
    const auto expected = processInProcess (steady, &sidechain,
                                            { { "threshold", -20.0f }, { "floor", -80.0f }, { "hold", 10.0f }, { "release", 15.0f },
                                              { "transientsOn", 0.0f }, { "debleed", 0.0f }, { "sidechainToggle", 1.0f } },
                                            std::nullopt, false);
    // An exact match at every length shows that the renderer lines the side-chain up as the
    // in-process reference does.
    CHECK (largestDifference (output, expected) == 0.0f);

    const auto inputLevel = rmsDecibels (steady, 0.0, 1.0);
    // Each window lies inside a 50 ms burst or well after one: 0.21 to 0.24 s in the first, 0.71
    // to 0.74 s in the second, and 0.40 to 0.60 s between them.
    CHECK (rmsDecibels (output, 0.21, 0.24) == Approx (inputLevel).margin (1.0));   // open on the first burst
    CHECK (rmsDecibels (output, 0.40, 0.60) < inputLevel - 60.0);                    // closed between
    if (c.secondBurstHeard)
        CHECK (rmsDecibels (output, 0.71, 0.74) == Approx (inputLevel).margin (1.0));
    else
        CHECK (rmsDecibels (output, 0.71, 0.74) < inputLevel - 60.0);                // silence after the side-chain ended
}

TEST_CASE ("A side-chain at another sample rate is refused", "[renderer][sidechain]")
{
    const auto folder = test_support::freshTemporaryFolder ("renderer-sidechain-rate");
    RenderJobSettings settings;
    settings.input = folder.getChildFile ("main.wav");
    settings.sidechain = folder.getChildFile ("key48k.wav");
    settings.output = folder.getChildFile ("out.wav");
    // The input is written at the fixture's rate, and the side-chain as a 32-bit WAV at 48000 Hz.
    writeAudio (settings.input, burstsWithBleed (2, 4410));
    writeAudio (settings.sidechain, toneBursts (4800, { 0.0 }, 0.05, 0.8f), "wav", 32, 48000.0);

    const auto result = runJob (settings);
    CHECK (result.outcome == RenderJob::Outcome::failed);
    CHECK (result.error.contains ("key48k.wav"));
    CHECK (result.error.contains ("sample rate 48000 Hz differs from the input's 44100 Hz"));
    // The render fails before it creates any output.
    CHECK_FALSE (settings.output.exists());
}

//==============================================================================
TEST_CASE ("Bad input gets one line naming the file and the reason, and no output", "[renderer][errors]")
{
    const auto folder = test_support::freshTemporaryFolder ("renderer-errors");
    const auto good = folder.getChildFile ("good.wav");
    writeAudio (good, burstsWithBleed (2, 4410));
    // The input's bytes are taken before the row's set-up runs, so the end of the test can show
    // that no row changed them.
    const auto goodBytes = [&] { juce::MemoryBlock m; good.loadFileAsData (m); return m; }();

    struct Place
    {
        juce::File folder, good;
    };
    struct Case
    {
        const char* name;
        // Set-ups get the folder and the good input as an argument: a generated value outlives the
        // locals of the run that made it.
        void (*setUp) (RenderJobSettings&, const Place&);
        const char* subject;
        const char* reason;
    };
    // as<Case> lets the braced rows be generated as Case values, and each captureless lambda
    // converts to the set-up function pointer.
    const auto c = GENERATE (as<Case> {},
        Case { "missing input", [] (RenderJobSettings& s, const Place& p) { s.input = p.folder.getChildFile ("missing.wav"); }, "missing.wav", ": no such file" },
        Case { "text posing as WAV", [] (RenderJobSettings& s, const Place& p) {
                   s.input = p.folder.getChildFile ("notes.wav");
                   // Plain text under a .wav name must be refused as no known format.
                   s.input.replaceWithText ("kick: more attack\n");
               }, "notes.wav", "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        Case { "unsupported format", [] (RenderJobSettings& s, const Place& p) {
                   s.input = p.folder.getChildFile ("song.mp3");
                   juce::MemoryBlock noise (4096);
                   // Seed 3 fixes the noise, and random bytes match no supported format whatever
                   // the extension.
                   juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());
                   s.input.replaceWithData (noise.getData(), noise.getSize());
               }, "song.mp3", "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        Case { "folder as input", [] (RenderJobSettings& s, const Place& p) { s.input = p.folder; }, "renderer-errors", "is a folder" },
        Case { "three channels", [] (RenderJobSettings& s, const Place& p) {
                   s.input = p.folder.getChildFile ("surround.wav");
                   // Three channels can be written, but the render must refuse them.
                   writeAudio (s.input, burstsWithBleed (3, 4410));
               }, "surround.wav", "has 3 channels" },
        Case { "unknown parameter", [] (RenderJobSettings& s, const Place&) { s.assignments = { { "thresold", "-30" } }; }, "--set thresold=-30", "unknown parameter \"thresold\"" },
        Case { "bad value", [] (RenderJobSettings& s, const Place&) { s.assignments = { { "threshold", "loud" } }; }, "--set threshold=loud", "\"loud\" is not a number from -72 to 6 db" },
        Case { "output is the input", [] (RenderJobSettings& s, const Place& p) { s.output = p.good; }, "good.wav", "is the input file" },
        Case { "output is the input through a link", [] (RenderJobSettings& s, const Place& p) {
                   s.output = p.folder.getChildFile ("link.wav");
                   // The link points at the input, so writing through it would overwrite the
                   // input, and the check must see through the link.
                   REQUIRE (p.good.createSymbolicLink (s.output, true));
               }, "link.wav", "is the input file" },
        Case { "output folder missing", [] (RenderJobSettings& s, const Place& p) { s.output = p.folder.getChildFile ("nowhere/out.wav"); }, "out.wav", "does not exist" },
        Case { "not a preset", [] (RenderJobSettings& s, const Place& p) {
                   s.preset = p.folder.getChildFile ("kick.ovb");
                   // A file that starts much like a preset must still be refused as one.
                   s.preset.replaceWithText ("sorvanta \n54\n");
               }, "kick.ovb", "This is not a sorvanta preset!" },
        Case { "missing preset", [] (RenderJobSettings& s, const Place& p) { s.preset = p.folder.getChildFile ("gone.ovb"); }, "gone.ovb", "no such file" },
        Case { "preset that cannot be read whole", [] (RenderJobSettings& s, const Place& p) {
                   s.preset = p.folder.getChildFile ("half.ovb");
                   s.preset.replaceWithText ("sorvanta\n2\nthreshold\n0.5abc\nflip\n1\n");
               }, "half.ovb", "line 4: \"0.5abc\" is not a number" },
        Case { "preset whose count is no count", [] (RenderJobSettings& s, const Place& p) {
                   s.preset = p.folder.getChildFile ("zero.ovb");
                   s.preset.replaceWithText ("sorvanta\n0\nthreshold\n0.5\n");
               }, "zero.ovb", "line 2: " },
        Case { "missing side-chain", [] (RenderJobSettings& s, const Place& p) { s.sidechain = p.folder.getChildFile ("key.wav"); }, "key.wav", "no such file" },
        Case { "depth the format lacks", [] (RenderJobSettings& s, const Place& p) { s.output = p.folder.getChildFile ("out.flac"); s.bitDepth = 32; }, "out.flac", "FLAC cannot write 32-bit" },
        Case { "extension that names no format", [] (RenderJobSettings& s, const Place& p) { s.output = p.folder.getChildFile ("x.mp3"); }, "x.mp3", ".mp3 names no format" },
        Case { "format against the extension", [] (RenderJobSettings& s, const Place& p) { s.output = p.folder.getChildFile ("y.wav"); s.format = "flac"; }, "y.wav", "does not agree" });
    CAPTURE (c.name);

    RenderJobSettings settings;
    settings.input = good;
    settings.output = folder.getChildFile ("out.wav");
    // The set-up runs before the listing is taken, so files it creates count as already present
    // before the render.
    c.setUp (settings, Place { folder, good });
    const auto namesBefore = fileNamesIn (folder);

    const auto result = runJob (settings);

    CHECK (result.outcome == RenderJob::Outcome::failed);
    CHECK (result.error.contains (c.subject));
    CHECK (result.error.contains (c.reason));
    // The error must be a single line, with no carriage return or newline anywhere in it.
    CHECK_FALSE (result.error.containsAnyOf ("\r\n"));
    CHECK (fileNamesIn (folder) == namesBefore);   // no output, no temporary file

    juce::MemoryBlock bytesAfter;
    good.loadFileAsData (bytesAfter);
    CHECK (bytesAfter == goodBytes);               // the input is untouched
}

//==============================================================================
TEST_CASE ("An interrupted render leaves no output file", "[renderer][cancel]")
{
    const auto folder = test_support::freshTemporaryFolder ("renderer-cancel");
    RenderJobSettings settings;
    settings.input = folder.getChildFile ("long.wav");
    settings.output = folder.getChildFile ("long-gated.wav");
    writeAudio (settings.input, burstsWithBleed (2, (int) (3.0 * rate)));

    // The test runs once with no earlier output and once with an earlier output that must survive.
    const auto hadOldOutput = GENERATE (false, true);
    CAPTURE (hadOldOutput);
    if (hadOldOutput)
        settings.output.replaceWithText ("an earlier render");
    const auto namesBefore = fileNamesIn (folder);

    // The render stops once this flag is set.
    std::atomic<bool> cancel { false };
    juce::File temporary;
    auto blocks = 0;
    auto temporarySeen = false;

    RenderJob::Hooks hooks;
    hooks.cancel = &cancel;
    // Records the first temporary file the render reports, so its removal can be checked
    // afterwards.
    hooks.temporaryFilesChanged = [&] (const juce::Array<juce::File>& files) { if (! files.isEmpty()) temporary = files.getFirst(); };
    hooks.progress = [&] (double fraction) {
        ++blocks;
        // The temporary file must exist on disk at some point while progress is reported.
        temporarySeen = temporarySeen || temporary.existsAsFile();
        if (fraction > 0.4)
            cancel = true; // as the signal handler does
    };

    const auto result = runJob (settings, hooks);

    CHECK (result.outcome == RenderJob::Outcome::cancelled);
    CHECK (result.error.contains ("interrupted"));
    CHECK (temporarySeen);                            // it was rendering into the temporary file
    // The bound is the number of 512-sample blocks in 3 s of input, while cancel is set as soon as
    // the fraction passes 0.4.
    CHECK (blocks < (int) (3.0 * rate / 512));        // and stopped well before the end
    // The temporary file must be gone after cancelling.
    CHECK_FALSE (temporary.exists());
    CHECK (fileNamesIn (folder) == namesBefore);
    if (hadOldOutput)
        CHECK (settings.output.loadFileAsString() == "an earlier render");
}

//==============================================================================
TEST_CASE ("The analysis measures levels, gate time and clipping on the output's timeline", "[renderer][summary]")
{
    SECTION ("peak and RMS of a sine")
    {
        // The buffer holds one second of a 0.5-amplitude 441 Hz sine on both channels.
        juce::AudioBuffer<float> sine (2, 44100);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 44100; ++i)
                sine.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / rate));

        LevelMeter meter;
        meter.add (sine.getArrayOfReadPointers(), 2, 44100);
        // The peak is 20 log10 0.5, about -6.02 dB. A sine's RMS is its peak over the square root
        // of 2, about -9.03 dB.
        CHECK (meter.peakDecibels() == Approx (20.0 * std::log10 (0.5)).margin (0.001));
        CHECK (meter.rmsDecibels() == Approx (20.0 * std::log10 (0.5 / std::sqrt (2.0))).margin (0.001));
        // A meter given no samples reports negative infinity, and formatDecibels writes that as
        // "-inf dBFS".
        CHECK (std::isinf (LevelMeter {}.peakDecibels()));
        CHECK (formatDecibels (LevelMeter {}.rmsDecibels()) == "-inf dBFS");
    }

    SECTION ("gate open share and clip runs")
    {
        RenderAnalysis analysis (100, 100, rate);
        std::vector<float> gain (100, 0.0f);
        // Samples 10 to 39, 30 of the 100, are fully open.
        std::fill (gain.begin() + 10, gain.begin() + 40, 1.0f);
        std::fill (gain.begin() + 40, gain.begin() + 50, 0.5f);   // exactly -6 dB is not open
        analysis.addGain (0, gain.data(), 100);

        // Gain for positions before the output starts is ignored.
        std::vector<float> early (20, 1.0f);
        // All 20 of these positions come before 0, so the share stays at 30 / 100 = 0.3.
        analysis.addGain (-20, early.data(), 20);

        REQUIRE (analysis.getGateOpenShare().has_value());
        CHECK (*analysis.getGateOpenShare() == Approx (0.3));

        // The base level of 0.1 never counts as clipping.
        std::vector<float> left (100, 0.1f), right (100, 0.1f);
        left[5] = 1.0f;
        left[6] = -1.0f;
        right[7] = 0.99995f;   // a limited peak lands a hair under full scale
        right[50] = 1.3f;      // an unclipped overshoot counts too
        const float* channels[] = { left.data(), right.data() };
        analysis.addOutput (0, channels, 2, 100);
        // Four samples reach or pass full scale in magnitude: 1.0, -1.0, 0.99995 and 1.3.
        CHECK (analysis.getClippedSamples() == 4);
        // Positions 5, 6 and 7 are adjacent, so they form one event across both channels, and
        // position 50 forms a second.
        CHECK (analysis.getClipEvents() == 2);
    }

    SECTION ("no gain recorded means no share")
    {
        RenderAnalysis analysis (10, 10, rate);
        // Without any addGain call, the share is empty rather than 0.
        CHECK_FALSE (analysis.getGateOpenShare().has_value());
    }

    SECTION ("the envelope keeps the extremes of every stretch")
    {
        // 1000 samples in 10 buckets give 100 samples per bucket.
        Envelope envelope (1000, 10);
        std::vector<float> ramp (1000);
        for (int i = 0; i < 1000; ++i)
            ramp[(size_t) i] = (float) i / 1000.0f;
        envelope.add (0, ramp.data(), 1000);

        CHECK (envelope.getSamplesPerBucket() == 100);
        // The range's ends come from the ramp's values at the edges of the buckets touched, not
        // from its values at 250 and 450.
        const auto range = envelope.rangeOver (250, 450);
        REQUIRE (range.has_value());
        CHECK (range->getStart() == Approx (0.2f));   // whole buckets: 200 to 499
        CHECK (range->getEnd() == Approx (0.499f));
        // A range that starts at the envelope's end covers no bucket.
        CHECK_FALSE (envelope.rangeOver (1000, 1200).has_value());
    }
}

TEST_CASE ("A render's summary reports what happened to the file", "[renderer][summary]")
{
    const auto folder = test_support::freshTemporaryFolder ("renderer-summary");
    RenderJobSettings settings;
    settings.input = folder.getChildFile ("in.wav");
    settings.output = folder.getChildFile ("out.wav");
    settings.plot = folder.getChildFile ("plot.png");
    // A factory preset, which the summary must name without its folder or extension.
    settings.preset = juce::File (SORVANTA_FACTORY_PRESET_FOLDER).getChildFile ("Kick Tight.ovb");
    // A 24-bit WAV input makes the followed output format "WAV 24-bit".
    writeAudio (settings.input, burstsWithBleed (2, (int) (1.0 * rate)), "wav", 24);

    const auto result = runJob (settings);
    REQUIRE (result.outcome == RenderJob::Outcome::finished);

    const auto input = readAudio (settings.input).samples;
    LevelMeter inputMeter;
    // The input is measured here with the same meter, as the summary's input figures must be.
    inputMeter.add (input.getArrayOfReadPointers(), 2, input.getNumSamples());

    const auto& summary = result.summary;
    CHECK (summary.preset == "Kick Tight");
    CHECK (summary.outputFormat == "WAV 24-bit");
    // The 441 samples of latency are removed by default, so the output length equals the input
    // length.
    CHECK (summary.latencySamples == 441);
    CHECK (summary.outputLength == input.getNumSamples());
    CHECK (summary.inputPeakDb == Approx (inputMeter.peakDecibels()).margin (1.0e-6));
    CHECK (summary.inputRmsDb == Approx (inputMeter.rmsDecibels()).margin (1.0e-6));
    REQUIRE (summary.gateOpenShare.has_value());
    // The gate must have been open for part of the file, but not all of it.
    CHECK (*summary.gateOpenShare > 0.0);
    CHECK (*summary.gateOpenShare < 1.0);

    const auto text = summary.toText();
    // The text must name the input and output, the preset, the gate and clip figures, the plot
    // file and the removed latency.
    for (auto* part : { "in.wav -> ", "out.wav", "Kick Tight", "gate open", "clip events", "plot.png", "441 samples removed" })
        CHECK (text.contains (part));

    const auto plot = juce::ImageFileFormat::loadFrom (settings.plot);
    CHECK (plot.getWidth() == RenderPlot::defaultWidth);
    CHECK (plot.getHeight() == RenderPlot::defaultHeight);
    // Only the input, the output and the plot remain, and no temporary file.
    CHECK (fileNamesIn (folder) == juce::StringArray { "in.wav", "out.wav", "plot.png" });
}

TEST_CASE ("The plot's time axis has a readable number of ticks", "[renderer][plot]")
{
    struct Case
    {
        double seconds;
        double spacing;
    };
    // Each expected spacing fits at most 12 ticks over its span: 8 s at 1 s gives 8, 0.5 s at 0.05
    // s gives 10, 30 s at 5 s gives 6, 600 s at 60 s gives 10, and 0.001 s gives 1.
    const auto c = GENERATE (Case { 8.0, 1.0 }, Case { 0.5, 0.05 }, Case { 30.0, 5.0 }, Case { 600.0, 60.0 }, Case { 0.001, 0.001 });
    CAPTURE (c.seconds);
    CHECK (RenderPlot::tickSpacing (c.seconds, 12) == c.spacing);
}

//==============================================================================
TEST_CASE ("The demo tracks are the same every time and sound like gated drums need", "[renderer][demo]")
{
    // Two separate calls are compared sample for sample.
    const auto first = DemoTracks::make();
    const auto second = DemoTracks::make();

    REQUIRE (first.drums.getNumChannels() == 2);
    REQUIRE (first.drums.getNumSamples() == 8 * 44100);
    REQUIRE (first.sidechain.getNumSamples() == first.drums.getNumSamples());
    CHECK (largestDifference (first.drums, second.drums) == 0.0f);
    CHECK (largestDifference (first.sidechain, second.sidechain) == 0.0f);

    // -1 dBFS is a gain of about 0.891, and the slack of 1e-6 allows for float rounding at that
    // limit.
    const auto ceiling = juce::Decibels::decibelsToGain (-1.0f) + 1.0e-6f;
    CHECK (first.drums.getMagnitude (0, first.drums.getNumSamples()) <= ceiling);
    CHECK (first.sidechain.getMagnitude (0, first.sidechain.getNumSamples()) <= ceiling);

    // Eighth notes at 120 bpm are 0.25 s apart: a kick at 0 s, a hi-hat alone at 0.25 s, the
    // snare at 0.5 s. Hits stand well above the bleed between them.
    const auto kick = rmsDecibels (first.drums, 0.0, 0.05);
    const auto hatAlone = rmsDecibels (first.drums, 0.30, 0.35);
    const auto snareHit = rmsDecibels (first.drums, 0.5, 0.55);
    CHECK (kick > hatAlone + 15.0);
    CHECK (snareHit > hatAlone + 15.0);
    CHECK (hatAlone > -70.0);   // the bleed is there to be removed

    // The side-chain has the kick, and hardly anything of the snare.
    CHECK (rmsDecibels (first.sidechain, 0.0, 0.05) > rmsDecibels (first.sidechain, 0.5, 0.55) + 25.0);

    SECTION ("written files are byte for byte the same")
    {
        const auto folder = test_support::freshTemporaryFolder ("renderer-demo");
        juce::Array<juce::File> written, again;
        // Writing into two separate folders means the second write cannot reuse the first one's
        // files.
        REQUIRE (DemoTracks::write (folder.getChildFile ("a"), written).wasOk());
        REQUIRE (DemoTracks::write (folder.getChildFile ("b"), again).wasOk());
        REQUIRE (written.size() == 2);
        for (int i = 0; i < 2; ++i)
            CHECK (written[i].hasIdenticalContentTo (again[i]));
        // The first written file must be 24-bit.
        CHECK (readAudio (written[0]).bits == 24);
    }
}
