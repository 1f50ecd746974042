// The main editor component: what it shows on opening over a stored state, its fixed layout and
// the handlers that keep tab row, panels and enable states in step with the parameters.

#include "core/PluginProcessor.h"
#include "gui/BrimvaleEditorComponent.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "support/ControlFixture.h"
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

namespace gui = test_support::gui;
using ombrel::OmbrelGeneralLookAndFeel;
using ombrel::gui::BrimvaleEditorComponent;

namespace
{
bool enabledProperty (juce::Component& c)
{
    return OmbrelGeneralLookAndFeel::isEnabled (c);
}
} // namespace

TEST_CASE ("The editor lays its parts out at the natural size", "[gui][editor]")
{
    gui::ProcessorFixture fixture;
    BrimvaleEditorComponent editor (fixture.processor);
    REQUIRE (editor.getBounds() == juce::Rectangle<int> (0, 0, 450, 430));

    const auto& presets = editor.presetButtons;

    struct Case
    {
        const char* what;
        const juce::Component& component;
        juce::Rectangle<int> bounds;
    };

    const Case cases[] = {
        { "input meter", editor.peakMeter, { 21, 46, 54, 174 } },
        { "fader pair", editor.faderPair, { 20, 63, 18, 157 } },
        { "listen button", editor.listenButton, { 425, 42, 24, 24 } },
        { "flip button", editor.flipButton, { 397, 42, 24, 24 } },
        // The tab row: four columns with one free pixel after each.
        { "SIDE-CHAIN", editor.sidechainButton, { 0, 221, 112, 28 } },
        { "CURVE", editor.curveSlider, { 113, 221, 112, 28 } },
        { "Dynamics", editor.dynamicsTab, { 226, 221, 111, 28 } },
        { "DEBLEED", editor.debleedTab, { 338, 221, 111, 28 } },
        // The dots of the two tab wrappers, 18 wide at the row's height.
        { "Dynamics dot", editor.dynamicsTab.dot, { 93, 0, 18, 28 } },
        { "Debleed dot", editor.debleedTab.dot, { 93, 0, 18, 28 } },
        // The preset bar along the bottom.
        { "preset name", editor.presetLabel, { 0, 400, 450, 30 } },
        { "previous preset", presets[0], { 8, 408, 15, 15 } },
        { "next preset", presets[1], { 23, 408, 15, 15 } },
        { "load preset", presets[2], { 405, 408, 15, 15 } },
        { "save preset", presets[3], { 427, 408, 15, 15 } },
    };

    for (const auto& c : cases)
    {
        INFO (c.what);
        CHECK (c.component.getBounds() == c.bounds);
        CHECK (c.component.isVisible());
    }

    // The icon buttons lie over the node-graph area and stay in front of it.
    CHECK (editor.flipButton.isAlwaysOnTop());
    CHECK (editor.listenButton.isAlwaysOnTop());
}

TEST_CASE ("Host automation of the tab row's switches runs the same handlers as a click", "[gui][editor]")
{
    gui::ProcessorFixture fixture;
    BrimvaleEditorComponent editor (fixture.processor);

    SECTION ("side-chain")
    {
        CHECK_FALSE (enabledProperty (editor.sidechainButton));
        fixture.set ("sidechainToggle", 1.0f);
        gui::dispatchPendingMessages();
        CHECK (editor.sidechainButton.getToggleState());
        CHECK (enabledProperty (editor.sidechainButton));
        fixture.set ("sidechainToggle", 0.0f);
        gui::dispatchPendingMessages();
        CHECK_FALSE (enabledProperty (editor.sidechainButton));
    }

    SECTION ("debleed")
    {
        REQUIRE (fixture.valueOf ("debleed") > 0.5f);
        CHECK (enabledProperty (editor.debleedTab.component));
        fixture.set ("debleed", 0.0f);
        gui::dispatchPendingMessages();
        CHECK_FALSE (editor.debleedTab.dot.getToggleState());
        CHECK_FALSE (enabledProperty (editor.debleedTab.component));
    }
}
