/*
 * Checks a freshly built BrimvaleAudioProcessor from the outside. It covers the name, tail, MIDI
 * flags, current program, preset name and parameter tree type it reports, its three buses, which
 * bus layouts it accepts, and the latency it reports after prepareToPlay. Each test case builds
 * its own processor, so no state passes between cases. The latency case builds one processor per
 * lookahead value and calls prepareToPlay on it again for each sample rate.
 */
#include "core/PluginProcessor.h"

#include <catch2/catch.hpp>

using namespace ombrel;

TEST_CASE ("Processor identity and capabilities", "[processor]")
{
    BrimvaleAudioProcessor processor;

    CHECK (processor.getName() == "ombrel - sorvanta");
    CHECK (processor.getTailLengthSeconds() == 0.0);
    CHECK_FALSE (processor.acceptsMidi());
    CHECK_FALSE (processor.producesMidi());
    CHECK_FALSE (processor.isMidiEffect());
    CHECK (processor.getCurrentProgram() == 0);
    CHECK (processor.mPresetName.get() == "Default");
    CHECK (processor.mParameters.state.getType().toString() == "BrimvaleParameters");
}

TEST_CASE ("Three buses: stereo input, stereo output, optional stereo side-chain", "[processor]")
{
    BrimvaleAudioProcessor processor;

    // Two inputs are expected because the side-chain is an input bus at index 1, after the main
    // input, while output has only the main bus.
    REQUIRE (processor.getBusCount (true) == 2);
    REQUIRE (processor.getBusCount (false) == 1);
    CHECK (processor.getBus (true, 0)->getName() == "Input");
    CHECK (processor.getBus (false, 0)->getName() == "Output");
    CHECK (processor.getBus (true, 1)->getName() == "Sidechain");

    for (auto* bus : { processor.getBus (true, 0), processor.getBus (false, 0), processor.getBus (true, 1) })
    {
        CHECK (bus->getDefaultLayout() == juce::AudioChannelSet::stereo());
        CHECK (bus->isEnabled());
    }
}

TEST_CASE ("Main layouts mono or stereo with input equal to output; any side-chain", "[processor]")
{
    BrimvaleAudioProcessor processor;
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set in, out, side;
        bool supported;
    };

    // Accepted layouts need the main input and output to be equal and mono or stereo, while the
    // side-chain may be anything, even disabled or 5.1. A 5.1 pair or disabled mains are refused
    // although input equals output.
    const Case cases[] = {
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::create5point1(), true },
        { Set::mono(), Set::stereo(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        // The side-chain is added second so it lands at input bus index 1, the order the bus test
        // checks.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        INFO (c.in.getDescription() << " -> " << c.out.getDescription() << ", side " << c.side.getDescription());
        CHECK (processor.checkBusesLayoutSupported (layout) == c.supported);
    }
}

TEST_CASE ("Latency is 10 ms of samples whatever the lookahead", "[processor]")
{
    // Expected latency is the rate times 0.01 with any half sample dropped: 22050 Hz gives 220.5,
    // checked as 220.
    const std::pair<double, int> cases[] = { { 44100.0, 441 }, { 48000.0, 480 }, { 96000.0, 960 }, { 22050.0, 220 }, { 192000.0, 1920 } };

    for (auto lookahead : { 0.0f, 4.0f, 10.0f })
    {
        BrimvaleAudioProcessor processor;
        auto* param = processor.mParameters.getParameter ("lookahead");
        // The parameter takes normalised values, so the lookahead in its own units goes through
        // convertTo0to1 first.
        param->setValueNotifyingHost (param->convertTo0to1 (lookahead));

        for (const auto& [rate, latency] : cases)
        {
            // The rate only reaches the processor through prepareToPlay, so latency is read after
            // each call, with the block size fixed at 512.
            processor.prepareToPlay (rate, 512);
            INFO (rate << " Hz, lookahead " << lookahead);
            CHECK (processor.getLatencySamples() == latency);
        }
    }
}
