#include "support/NodeGraphFixture.h"
#include "support/RealInput.h"

#include <catch2/catch.hpp>

#include <cmath>

// The equaliser editor driven by real X input (xdotool through the X server), as a person's mouse
// drives it; the results are read back from the parameters and the editor-only state.
namespace gui = test_support::gui;
using Fixture = gui::NodeGraphInWindow;

namespace
{
juce::Point<int> centreOf (Fixture& fixture, int node)
{
    return fixture.handleCentre (node).toInt();
}

bool soloStored (Fixture& fixture)
{
    return static_cast<bool> (fixture.parameters.state.getChildWithName ("NonAudioParameters")["soloNode"]);
}
} // namespace

TEST_CASE ("End to end: drag a node, lasso two and drag them together, wheel over a node, solo it", "[gui][e2e][equaliser]")
{
    Fixture fixture (366, 174);
    auto& display = fixture.display();
    gui::RealInput input (fixture.holder);

    // Drag node 3 (1200 Hz, 0 dB) 40 pixels right and 30 up.
    const auto start = centreOf (fixture, 3);
    input.drag (display, start, start + juce::Point<int> (40, -30));
    REQUIRE (gui::waitUntil ([&] { return fixture.valueOf ("filterGain3") > 5.0f; }));
    REQUIRE (gui::waitUntil ([&] { return centreOf (fixture, 3) == start + juce::Point<int> (40, -30); }));
    CHECK (fixture.valueOf ("filterFreq3") == Approx (fixture.frequencyOfX ((float) start.x + 40.0f)).epsilon (0.01));
    CHECK (fixture.valueOf ("filterGain3") == Approx (30.0f * 48.0f / display.getGraphArea().getHeight()).margin (0.4f));

    // A lasso around nodes 1 and 2 (100 and 350 Hz on the 0 dB line), then node 2 dragged: both move.
    const auto y = juce::roundToInt (fixture.yOfGain (0.0f));
    input.drag (display, { juce::roundToInt (fixture.xOfFrequency (60.0)), y - 20 },
                { juce::roundToInt (fixture.xOfFrequency (600.0)), y + 20 });
    REQUIRE (gui::waitUntil ([&] { return fixture.selectedNodes() == std::vector<int> { 1, 2 }; }));

    const auto frequency1 = fixture.valueOf ("filterFreq1"), frequency2 = fixture.valueOf ("filterFreq2");
    const auto from = centreOf (fixture, 2);
    input.drag (display, from, from + juce::Point<int> (30, 20));
    REQUIRE (gui::waitUntil ([&] { return centreOf (fixture, 2) == from + juce::Point<int> (30, 20); }));

    const auto octaves1 = std::log2 (fixture.valueOf ("filterFreq1") / frequency1);
    const auto octaves2 = std::log2 (fixture.valueOf ("filterFreq2") / frequency2);
    CHECK (octaves2 == Approx (30.0 / display.getGraphArea().getWidth() * std::log2 (1000.0)).margin (0.03));
    CHECK (octaves1 == Approx (octaves2).margin (0.03));
    CHECK (fixture.valueOf ("filterGain1") == Approx (fixture.valueOf ("filterGain2")).margin (0.4f));
    CHECK (fixture.valueOf ("filterGain2") < -5.0f);

    // Four notches of the wheel up over node 4 select it alone and raise its quality in 0.1 steps.
    const auto quality = fixture.valueOf ("filterQual4");
    input.wheel (display, centreOf (fixture, 4), 4);
    REQUIRE (gui::waitUntil ([&] { return fixture.valueOf ("filterQual4") > quality + 0.35f; }));
    CHECK (fixture.selectedNodes() == std::vector<int> { 4 });
    const auto steps = (fixture.valueOf ("filterQual4") - quality) / 0.1f;
    CHECK (std::abs (steps - std::round (steps)) < 0.1f);
    CHECK (fixture.valueOf ("filterQual1") == Approx (0.707f).margin (0.005f));

    // SOLO appears for the single selected node; a click solos it.
    auto& soloButton = fixture.topBar().getSoloButton();
    REQUIRE (gui::waitUntil ([&] { return soloButton.isShowing(); }));
    input.click (soloButton, soloButton.getLocalBounds().getCentre());
    REQUIRE (gui::waitUntil ([&] { return soloStored (fixture); }));
    CHECK (fixture.processor.getGateProcessor().isListening());
    // The handle hears of solo through the model's value, which notifies on a later turn.
    CHECK (gui::waitUntil ([&] { return display.getHandle (4).isSolo(); }));
}
