/*
 * Checks the gate, Dynamics and Debleed panels against a live processor's parameter tree. Each
 * panel places its dials at set positions at 450 x 150, and every dial carries its fill, caption,
 * value and track colours, its value font and its dimming at zero. The sync switch swaps the
 * release dial for the sync division in the same place, whether the switch is clicked or the host
 * sets it. Tables give the enable rules, which depend on listen, each section's switch and the fat
 * or filter frequencies. A staged editor with a tab manager and a listen button follows a restored
 * state and, once destroyed, is reached by no later restore or parameter change.
 */
#include "core/PluginProcessor.h"
#include "gui/DebleedPanel.h"
#include "gui/MainPanel.h"
#include "gui/NonAudioParameterManager.h"
#include "gui/Palette.h"
#include "gui/TabManager.h"
#include "gui/TransientsPanel.h"
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

#include <memory>

namespace gui = test_support::gui;
using ombrel::gui::DebleedPanel;
using ombrel::gui::MainPanel;
using ombrel::gui::TransientsPanel;

namespace
{
// The tree is a reference into the processor, so the processor member must stay declared first:
// members are built in declaration order.
struct Processor
{
    ombrel::BrimvaleAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.mParameters;

    // Takes the value in the parameter's own units, converts it to the 0..1 range and notifies the
    // listeners, the same path a host's change takes.
    void set (const juce::String& id, float value)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

// The expected parameter ID and top-left corner of one dial; checkPlacements assumes every dial is
// 71 x 47.
struct Placement
{
    OmbrelRotaryControlStraight* dial;
    const char* id;
    juce::Point<int> topLeft;
};

void checkPlacements (std::initializer_list<Placement> placements)
{
    for (const auto& p : placements)
    {
        INFO (p.id);
        CHECK (p.dial->getParameterID() == p.id);
        CHECK (p.dial->getBounds() == juce::Rectangle<int> (p.topLeft.x, p.topLeft.y, 71, 47));
    }
}
} // namespace

//==============================================================================
TEST_CASE ("The three panels place their dials as designed at 450 x 150", "[gui][panels]")
{
    Processor p;

    SECTION ("gate panel")
    {
        MainPanel panel (p.tree);
        panel.setSize (450, 150);
        // release and releaseSync share the corner 252, 83, because only one of them is visible at
        // a time.
        checkPlacements ({ { &panel.inputGain, "inputGain", { 17, 17 } }, { &panel.spike, "spike", { 88, 17 } },
                           { &panel.floor, "floor", { 189, 17 } }, { &panel.attack, "attack", { 290, 17 } },
                           { &panel.hold, "hold", { 361, 17 } }, { &panel.threshold, "threshold", { 55, 83 } },
                           { &panel.thresholdReturn, "return", { 126, 83 } }, { &panel.release, "release", { 252, 83 } },
                           { &panel.releaseSync, "releaseSync", { 252, 83 } }, { &panel.lookahead, "lookahead", { 323, 83 } } });
        // The 16 x 16 switch covers 308..324 across and so overlaps the release dial's right edge,
        // which ends at 323.
        CHECK (panel.syncSwitch.getBounds() == juce::Rectangle<int> (308, 84, 16, 16));

        // The switch keeps its x whatever the width.
        panel.setSize (600, 150);
        CHECK (panel.syncSwitch.getX() == 308);
        // At 600 pixels wide the lookahead dial does move, which shows that the switch's fixed x
        // is not just an unchanged layout.
        CHECK (panel.lookahead.getX() != 323);
    }

    SECTION ("Dynamics panel")
    {
        TransientsPanel panel (p.tree);
        panel.setSize (450, 150);
        checkPlacements ({ { &panel.punch, "punch", { 60, 17 } }, { &panel.fat, "fat", { 190, 17 } },
                           { &panel.outputClipType, "outputClipType", { 320, 17 } }, { &panel.speed, "speed", { 141, 83 } },
                           { &panel.duration, "duration", { 237, 83 } }, { &panel.outputGain, "outputGain", { 354, 83 } } });
    }

    SECTION ("Debleed panel")
    {
        DebleedPanel panel (p.tree);
        panel.setSize (450, 150);
        checkPlacements ({ { &panel.hpFreq, "hpFreq", { 77, 17 } }, { &panel.hpAmount, "hpAmount", { 29, 83 } },
                           { &panel.hpRelease, "hpRelease", { 124, 83 } }, { &panel.lpFreq, "lpFreq", { 302, 17 } },
                           { &panel.lpRelease, "lpRelease", { 254, 83 } }, { &panel.lpAmount, "lpAmount", { 349, 83 } } });
    }
}

TEST_CASE ("Panel dials carry their colours, dimming and fonts", "[gui][panels]")
{
    Processor p;
    MainPanel gate (p.tree);
    TransientsPanel dynamics (p.tree);
    DebleedPanel debleed (p.tree);

    namespace colours = ombrel::colours;

    struct Case
    {
        OmbrelRotaryControlStraight* dial;
        bool dimsAtZero;
        juce::Colour fill;
        bool gatePanel;
        bool wordFont;
    };

    // Each row gives whether the dial dims at 0, its fill colour, whether it belongs to the gate
    // panel (which selects the caption, value and track colours) and whether its value is shown in
    // the word font.
    const Case cases[] = {
        { &gate.inputGain, true, colours::dial_special_fill, true, false },
        { &gate.threshold, false, colours::dial_fill, true, false },
        { &gate.thresholdReturn, true, colours::dial_fill, true, false },
        { &gate.floor, true, colours::dial_fill, true, false },
        { &gate.attack, true, colours::dial_fill, true, false },
        { &gate.hold, true, colours::dial_fill, true, false },
        { &gate.release, false, colours::dial_fill, true, false },
        { &gate.releaseSync, false, colours::dial_fill, true, false },
        { &gate.lookahead, true, colours::dial_fill, true, false },
        { &gate.spike, true, colours::dial_special_fill, true, false },
        { &dynamics.fat, true, colours::fx_dial_fill, false, false },
        { &dynamics.punch, true, colours::fx_dial_fill2, false, false },
        { &dynamics.speed, false, colours::fx_dial_fill, false, false },
        { &dynamics.duration, false, colours::fx_dial_fill, false, false },
        { &dynamics.outputClipType, false, colours::fx_dial_fill2, false, true },
        { &dynamics.outputGain, false, colours::fx_dial_fill2, false, false },
        { &debleed.lpRelease, false, colours::fx_dial_fill2, false, false },
        { &debleed.lpFreq, true, colours::fx_dial_fill2, false, false },
        { &debleed.lpAmount, false, colours::fx_dial_fill2, false, true },
        { &debleed.hpRelease, false, colours::fx_dial_fill, false, false },
        { &debleed.hpFreq, true, colours::fx_dial_fill, false, false },
        { &debleed.hpAmount, false, colours::fx_dial_fill, false, true },
    };

    // The cuts share a family name: tell them apart by their typefaces.
    const auto light = juce::Font (ombrel::Fonts::light()).getTypefacePtr();
    const auto small = juce::Font (ombrel::Fonts::small()).getTypefacePtr();
    // If both fonts resolved to the same typeface, the font checks below could not tell the two
    // apart.
    REQUIRE (light != small);

    for (const auto& c : cases)
    {
        INFO (c.dial->getParameterID());
        auto& lookAndFeel = c.dial->lookAndFeel;
        CHECK (lookAndFeel.fillColour == c.fill);
        CHECK (lookAndFeel.captionColour == (c.gatePanel ? colours::dial_label_text : colours::fx_dial_label_text));
        CHECK (lookAndFeel.valueColour == (c.gatePanel ? colours::dial_value_text : colours::fx_dial_value_text));
        CHECK (lookAndFeel.trackColour == (c.gatePanel ? colours::dial_label_background : colours::fx_dial_background));
        CHECK (lookAndFeel.valueFont.getTypefacePtr() == (c.wordFont ? light : small));
        CHECK (lookAndFeel.valueFont.getHeight() == Approx (17.0f));
        CHECK (c.dial->editor.getFont().getTypefacePtr() == (c.wordFont ? light : small));

        // At 0 (where the range reaches it) only the dials that dim at 0 draw dimmed.
        if (c.dial->getMinimum() <= 0.0 && c.dial->getMaximum() >= 0.0)
        {
            c.dial->setValue (0.0, juce::dontSendNotification);
            // A disabled dial also counts as dimmed, so a dial not marked to dim at 0 still passes
            // as dimmed while disabled.
            CHECK (lookAndFeel.isDimmed (*c.dial) == (c.dimsAtZero || ! c.dial->isEnabled()));
        }
    }

    // The gate panel paints nothing; the other two fill their area.
    gate.setSize (450, 150);
    dynamics.setSize (450, 150);
    // A transparent pixel at 2, 2 shows the gate panel leaves its background to whatever lies
    // behind it.
    CHECK (gui::snapshotOf (gate).getPixelAt (2, 2).getAlpha() == 0);
    CHECK (gui::coloursMatch (gui::snapshotOf (dynamics).getPixelAt (2, 2), colours::fxBackgroundFill));
}

TEST_CASE ("The sync switch shows the release dial or the sync division in its place", "[gui][panels]")
{
    Processor p;
    MainPanel panel (p.tree);
    panel.setSize (450, 150);
    // The panel has to be on the desktop for the pointer's click to arrive as a real mouse event.
    gui::DesktopWindow window (panel, 450, 150);
    gui::Pointer pointer (panel);

    // Reads the raw value of the boolean parameter; anything above 0.5 counts as on.
    const auto synced = [&] { return p.tree.getRawParameterValue ("syncSwitch")->load() > 0.5f; };
    REQUIRE_FALSE (synced());
    CHECK (panel.release.isVisible());
    CHECK_FALSE (panel.releaseSync.isVisible());

    // Clicks the middle of the 16 x 16 switch, which toggles the parameter and swaps which dial is
    // shown.
    pointer.click (panel.syncSwitch, { 8.0f, 8.0f });
    CHECK (synced());
    CHECK_FALSE (panel.release.isVisible());
    CHECK (panel.releaseSync.isVisible());
    CHECK (panel.releaseSync.getBounds() == panel.release.getBounds());

    // The host switches it back.
    p.set ("syncSwitch", 0.0f);
    // A change set through the parameter becomes visible only after the message loop has
    // dispatched it.
    gui::dispatchPendingMessages();
    CHECK (panel.release.isVisible());
    CHECK_FALSE (panel.releaseSync.isVisible());

    // The switch lies in front of the release dial's corner and takes the click there.
    CHECK (panel.getComponentAt (315, 90) == &panel.syncSwitch);
}

//==============================================================================
TEST_CASE ("The Dynamics panel enables its dials by listen, the section switch and fat", "[gui][panels]")
{
    Processor p;
    TransientsPanel panel (p.tree);

    struct Row
    {
        bool listen, dynamicsOn;
        float fat;
        bool mainDials, fatDials; // fat, punch, clip and output gain; speed and duration
    };

    // Listening disables everything, and so does the section being off. With the section on and no
    // listening, the main dials are enabled, and speed and duration also need fat above 0.
    const Row rows[] = {
        { false, false, 0.0f, false, false },  { false, false, 50.0f, false, false },
        { false, true, 0.0f, true, false },    { false, true, 50.0f, true, true },
        { true, false, 0.0f, false, false },   { true, false, 50.0f, false, false },
        { true, true, 0.0f, false, false },    { true, true, 50.0f, false, false },
    };

    for (const auto& row : rows)
    {
        INFO ("listen " << row.listen << ", Dynamics on " << row.dynamicsOn << ", fat " << row.fat);
        // The flags are set directly, so enableDials has to be called to apply them.
        panel.listenActive = row.listen;
        panel.dynamicsOn = row.dynamicsOn;
        p.set ("fat", row.fat); // through the parameter, as the host or a drag moves it
        panel.enableDials();

        for (auto* dial : { &panel.fat, &panel.punch, &panel.outputClipType, &panel.outputGain })
            CHECK (dial->isEnabled() == row.mainDials);
        for (auto* dial : { &panel.speed, &panel.duration })
            CHECK (dial->isEnabled() == row.fatDials);
    }

    SECTION ("moving fat away from 0 enables speed and duration at once")
    {
        panel.listenActive = false;
        panel.dynamicsOn = true;
        p.set ("fat", 0.0f);
        panel.enableDials();
        REQUIRE_FALSE (panel.speed.isEnabled());
        // No call to enableDials follows: the panel reacts to the fat parameter itself, at once
        // and without a message dispatch.
        p.set ("fat", 10.0f);
        CHECK (panel.speed.isEnabled());
        CHECK (panel.duration.isEnabled());
    }
}

TEST_CASE ("The Debleed panel enables its dials by listen, the section switch and each filter", "[gui][panels]")
{
    Processor p;
    DebleedPanel panel (p.tree);

    struct Row
    {
        bool listen, debleedOn;
        float lp, hp;
        // lpFreq, lpRelease, lpAmount, hpFreq, hpRelease, hpAmount
        bool enabled[6];
    };

    // With the section on and no listening, both frequency dials stay enabled, while each filter's
    // release and amount need that filter's frequency above 0.
    const Row rows[] = {
        { false, true, 0.0f, 0.0f, { true, false, false, true, false, false } },
        { false, true, 40.0f, 0.0f, { true, true, true, true, false, false } },
        { false, true, 0.0f, 40.0f, { true, false, false, true, true, true } },
        { false, true, 40.0f, 40.0f, { true, true, true, true, true, true } },
        { false, false, 40.0f, 40.0f, { false, false, false, false, false, false } },
        { false, false, 0.0f, 0.0f, { false, false, false, false, false, false } },
        { true, true, 40.0f, 40.0f, { false, false, false, false, false, false } },
        { true, true, 0.0f, 0.0f, { false, false, false, false, false, false } },
        { true, false, 40.0f, 40.0f, { false, false, false, false, false, false } },
    };

    OmbrelRotaryControlStraight* dials[] = { &panel.lpFreq, &panel.lpRelease, &panel.lpAmount,
                                             &panel.hpFreq, &panel.hpRelease, &panel.hpAmount };

    for (const auto& row : rows)
    {
        INFO ("listen " << row.listen << ", Debleed on " << row.debleedOn << ", lp " << row.lp << ", hp " << row.hp);
        panel.listenActive = row.listen;
        panel.debleedOn = row.debleedOn;
        p.set ("lpFreq", row.lp);
        p.set ("hpFreq", row.hp);
        panel.enableDials();

        for (int i = 0; i < 6; ++i)
        {
            INFO (dials[i]->getParameterID());
            CHECK (dials[i]->isEnabled() == row.enabled[i]);
        }
    }

    SECTION ("moving hpFreq away from 0 enables its release and mode at once")
    {
        panel.listenActive = false;
        panel.debleedOn = true;
        p.set ("hpFreq", 0.0f);
        panel.enableDials();
        REQUIRE (panel.hpFreq.isEnabled());
        REQUIRE_FALSE (panel.hpRelease.isEnabled());
        // As with fat, hpFreq's own change re-evaluates the rules with no enableDials call.
        p.set ("hpFreq", 25.0f);
        CHECK (panel.hpRelease.isEnabled());
        CHECK (panel.hpAmount.isEnabled());
    }
}

//==============================================================================
TEST_CASE ("Panels and managers follow a state the host restores, and leave nothing behind", "[gui][panels][managers]")
{
    Processor p;

    juce::MemoryBlock debleedTabState;
    {
        // A saved state with the Debleed tab selected, listen on and the high-pass off.
        auto values = p.tree.state.getChildWithName ("NonAudioParameters");
        // The state is saved with tab 2, listen on and hpFreq 0, then the live values are put back
        // to tab 0, listen off and hpFreq 30, so the restore has visible effects.
        values.setProperty ("SelectedTab", 2, nullptr);
        values.setProperty ("sidechainListen", true, nullptr);
        p.set ("hpFreq", 0.0f);
        p.processor.getStateInformation (debleedTabState);
        values.setProperty ("SelectedTab", 0, nullptr);
        values.setProperty ("sidechainListen", false, nullptr);
        p.set ("hpFreq", 30.0f);
    }

    // Wires the three panels, a listen button and a tab manager together the way an editor would,
    // all on the one parameter tree.
    struct Stage : juce::Component
    {
        explicit Stage (juce::AudioProcessorValueTreeState& tree)
            : gate (tree), dynamics (tree), debleed (tree), tabs (tree, "SelectedTab")
        {
            for (auto* c : std::initializer_list<juce::Component*> { &gate, &dynamics, &debleed, &listenButton })
                addAndMakeVisible (c);
            listenButton.setClickingTogglesState (true);
            // The manager ties the button to the non-audio sidechainListen value; its callback
            // copies the state into the Debleed panel and re-applies the enable rules.
            listen = std::make_unique<ombrel::NonAudioBooleanManager> (tree, "sidechainListen", listenButton, [this] (bool on)
            {
                debleed.listenActive = on;
                debleed.enableDials();
            });
            debleed.debleedOn = true;
            debleed.enableDials();
            // The tabs are given no buttons, only the panel each index shows, so only the restored
            // SelectedTab switches between them.
            tabs.setTabs ({ nullptr, nullptr, nullptr }, { { &gate }, { &dynamics }, { &debleed } });
        }

        MainPanel gate;
        TransientsPanel dynamics;
        DebleedPanel debleed;
        juce::TextButton listenButton;
        ombrel::TabManager tabs;
        std::unique_ptr<ombrel::NonAudioBooleanManager> listen;
    };

    auto stage = std::make_unique<Stage> (p.tree);
    REQUIRE (stage->gate.isVisible());
    // With hpFreq at 30 and nothing listening, the high-pass release starts enabled, so the
    // restore below has something to turn off.
    REQUIRE (stage->debleed.hpRelease.isEnabled());

    p.processor.setStateInformation (debleedTabState.getData(), (int) debleedTabState.getSize());
    gui::dispatchPendingMessages();

    CHECK (stage->debleed.isVisible());
    CHECK_FALSE (stage->gate.isVisible());
    CHECK (stage->listenButton.getToggleState());
    // Listening disables every Debleed dial, so hpFreq is off even though its section is on.
    CHECK_FALSE (stage->debleed.hpFreq.isEnabled()); // listening
    CHECK (stage->debleed.hpFreq.getValue() == 0.0);

    // Listen off again through the button: the rules follow the restored hpFreq of 0.
    stage->listenButton.triggerClick();
    gui::dispatchPendingMessages();
    CHECK (stage->debleed.hpFreq.isEnabled());
    // With listen off the rules apply again: hpFreq is enabled, but its release stays off because
    // the restored frequency is 0.
    CHECK_FALSE (stage->debleed.hpRelease.isEnabled());

    // Gone with the editor: a later restore reaches nothing that was destroyed.
    stage.reset();
    // The stage and its managers are gone; this restore and the parameter change after it must
    // reach none of their listeners.
    p.processor.setStateInformation (debleedTabState.getData(), (int) debleedTabState.getSize());
    gui::dispatchPendingMessages();
    p.set ("hpFreq", 10.0f);
    gui::dispatchPendingMessages();
}
