// The main editor component: what it shows on opening over a stored state, its fixed layout and
// the handlers that keep tab row, panels and enable states in step with the parameters.

#include "core/PluginProcessor.h"
#include "gui/BrimvaleEditorComponent.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "support/ControlFixture.h"
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

#include <memory>
#include <vector>

namespace gui = test_support::gui;
using ombrel::OmbrelGeneralLookAndFeel;
using ombrel::gui::BrimvaleEditorComponent;

namespace
{
// Reads the enable state kept by the general look-and-feel, which is separate from
// juce::Component::isEnabled.
bool enabledProperty (juce::Component& c)
{
    return OmbrelGeneralLookAndFeel::isEnabled (c);
}

// The child holding editor-only values, both in the saved XML and in the parameters' ValueTree.
const juce::Identifier nonAudioId { "NonAudioParameters" };

/** Saves the processor's state, lets the test edit its XML as a hand or an older version would,
    and restores it, as a host restores a session. */
template <typename Edit>
void restoreEdited (ombrel::BrimvaleAudioProcessor& processor, Edit&& edit)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // REQUIRE stops the test if the saved state does not decode as XML.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    REQUIRE (xml != nullptr);
    edit (*xml);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    // Restored as a host would restore it, so the processor applies the edited values through its
    // normal path.
    processor.setStateInformation (edited.getData(), (int) edited.getSize());
}

juce::XmlElement& nonAudioChild (juce::XmlElement& root)
{
    auto* child = root.getChildByName (nonAudioId);
    // A missing child fails the test before it is dereferenced.
    REQUIRE (child != nullptr);
    return *child;
}

bool editorOnlyValue (ombrel::BrimvaleAudioProcessor& processor, const juce::String& id)
{
    // If the child or property is missing, the result is a void var, which casts to false.
    return (bool) processor.mParameters.state.getChildWithName (nonAudioId).getProperty (id);
}

// Holds a reference, so a NamedDial is valid only while the editor it came from exists.
struct NamedDial
{
    const char* id;
    juce::Component& dial;
};

/** Every control of the three panels that listening can disable, by parameter. */
std::vector<NamedDial> gateControls (BrimvaleEditorComponent& e)
{
    // All nine come from the main panel. inputGain and spike are left out, and the listening test
    // checks they stay enabled.
    auto& m = e.mainPanel;
    return { { "threshold", m.threshold }, { "return", m.thresholdReturn }, { "attack", m.attack }, { "release", m.release },
             { "releaseSync", m.releaseSync }, { "hold", m.hold }, { "floor", m.floor }, { "lookahead", m.lookahead },
             { "syncSwitch", m.syncSwitch } };
}

// Six controls from the transients panel and six from the debleed panel.
std::vector<NamedDial> effectDials (BrimvaleEditorComponent& e)
{
    auto& t = e.transientsPanel;
    auto& d = e.debleedPanel;
    return { { "fat", t.fat }, { "punch", t.punch }, { "speed", t.speed }, { "duration", t.duration },
             { "outputClipType", t.outputClipType }, { "outputGain", t.outputGain },
             { "lpRelease", d.lpRelease }, { "lpFreq", d.lpFreq }, { "lpAmount", d.lpAmount },
             { "hpRelease", d.hpRelease }, { "hpFreq", d.hpFreq }, { "hpAmount", d.hpAmount } };
}
} // namespace

TEST_CASE ("The editor lays its parts out at the natural size", "[gui][editor]")
{
    gui::ProcessorFixture fixture;
    BrimvaleEditorComponent editor (fixture.processor);
    // The natural size, 450×430, which every rectangle below sits within.
    REQUIRE (editor.getBounds() == juce::Rectangle<int> (0, 0, 450, 430));

    // Indexed 0–3 as previous, next, load and save, per the cases below.
    const auto& presets = editor.presetButtons;

    struct Case
    {
        const char* what;
        const juce::Component& component;
        juce::Rectangle<int> bounds;
    };

    // Tab widths 112+112+111+111 plus four one-pixel gaps fill the 450 width. Each dot at x 93, 18
    // wide, ends flush with its 111-wide tab.
    const Case cases[] = {
        { "node graph", editor.nodeGraph, { 84, 46, 366, 174 } },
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
        // isVisible reads each component's own flag, not its parents'.
        CHECK (c.component.isVisible());
    }

    // The three panels share the area between the tab row and the preset bar; only the gate
    // panel shows on a fresh state.
    for (const juce::Component* panel : { (juce::Component*) &editor.mainPanel, (juce::Component*) &editor.transientsPanel,
                                          (juce::Component*) &editor.debleedPanel })
        CHECK (panel->getBounds() == juce::Rectangle<int> (0, 250, 450, 150));
    CHECK (editor.mainPanel.isVisible());
    CHECK_FALSE (editor.transientsPanel.isVisible());
    CHECK_FALSE (editor.debleedPanel.isVisible());

    // The icon buttons lie over the node-graph area and stay in front of it.
    CHECK (editor.flipButton.isAlwaysOnTop());
    CHECK (editor.listenButton.isAlwaysOnTop());
    // A higher child index is painted later, so it draws over the node graph.
    CHECK (editor.getIndexOfChildComponent (&editor.flipButton) > editor.getIndexOfChildComponent (&editor.nodeGraph));
    CHECK (editor.getIndexOfChildComponent (&editor.listenButton) > editor.getIndexOfChildComponent (&editor.nodeGraph));
}

// Catch2 reruns the test from the top for each SECTION, so each gets a fresh fixture and editor.
TEST_CASE ("Host automation of the tab row's switches runs the same handlers as a click", "[gui][editor]")
{
    gui::ProcessorFixture fixture;
    BrimvaleEditorComponent editor (fixture.processor);

    SECTION ("side-chain")
    {
        CHECK_FALSE (enabledProperty (editor.sidechainButton));
        fixture.set ("sidechainToggle", 1.0f);
        // Parameter-to-editor updates arrive through the message loop, so they are dispatched
        // before checking.
        gui::dispatchPendingMessages();
        CHECK (editor.sidechainButton.getToggleState());
        CHECK (enabledProperty (editor.sidechainButton));
        fixture.set ("sidechainToggle", 0.0f);
        gui::dispatchPendingMessages();
        CHECK_FALSE (enabledProperty (editor.sidechainButton));
    }

    SECTION ("debleed")
    {
        // Guards the premise that a fresh state has debleed on.
        REQUIRE (fixture.valueOf ("debleed") > 0.5f);
        CHECK (enabledProperty (editor.debleedTab.component));
        fixture.set ("debleed", 0.0f);
        gui::dispatchPendingMessages();
        CHECK_FALSE (editor.debleedTab.dot.getToggleState());
        CHECK_FALSE (enabledProperty (editor.debleedTab.component));
    }
}

TEST_CASE ("The editor opens in step with the stored state", "[gui][editor]")
{
    SECTION ("a state saved before the equaliser switch existed hides the display")
    {
        gui::ProcessorFixture fixture;
        // Removing the attribute mimics a state saved before it existed; the editor is expected to
        // treat it as off.
        restoreEdited (fixture.processor, [] (juce::XmlElement& xml) { nonAudioChild (xml).removeAttribute ("eqDisplay"); });

        BrimvaleEditorComponent editor (fixture.processor);
        // The first left button of the top bar, confirmed by its component ID below.
        const auto& eqButton = *editor.nodeGraph.getTopBar().getLeftButtons().getFirst();
        CHECK (eqButton.getComponentID() == "eqDisplay");
        CHECK_FALSE (eqButton.getToggleState());
        CHECK_FALSE (editor.nodeGraph.getDisplay().isVisible());
        CHECK_FALSE (editor.graphManager->eqOn);
    }

    SECTION ("a fresh state shows the display with its switch on")
    {
        gui::ProcessorFixture fixture;
        BrimvaleEditorComponent editor (fixture.processor);
        CHECK (editor.nodeGraph.getTopBar().getLeftButtons().getFirst()->getToggleState());
        CHECK (editor.nodeGraph.getDisplay().isVisible());
    }

    SECTION ("listening on in the host but off in the editor-only value ends with both on")
    {
        gui::ProcessorFixture fixture;
        fixture.set ("sidechainListen", 1.0f);
        // The host parameter is on but the editor-only value is stored as off. Opening the editor
        // should settle both on and disable the gate dials.
        restoreEdited (fixture.processor, [] (juce::XmlElement& xml) { nonAudioChild (xml).setAttribute ("sidechainListen", 0); });
        // Confirms the restore really left the two values disagreeing.
        REQUIRE_FALSE (editorOnlyValue (fixture.processor, "sidechainListen"));

        BrimvaleEditorComponent editor (fixture.processor);
        gui::dispatchPendingMessages();
        CHECK (editor.listenButton.getToggleState());
        CHECK (fixture.valueOf ("sidechainListen") > 0.5f);
        CHECK (editorOnlyValue (fixture.processor, "sidechainListen"));
        CHECK_FALSE (editor.mainPanel.threshold.isEnabled());
    }

    SECTION ("the stored tab is the one shown")
    {
        gui::ProcessorFixture fixture;
        // Tab index 2 is the debleed panel, matching the numbering of `shown` in the tab-row test.
        restoreEdited (fixture.processor, [] (juce::XmlElement& xml) { nonAudioChild (xml).setAttribute ("SelectedTab", 2); });
        BrimvaleEditorComponent editor (fixture.processor);
        CHECK (editor.debleedPanel.isVisible());
        CHECK_FALSE (editor.mainPanel.isVisible());
        CHECK_FALSE (editor.transientsPanel.isVisible());
    }
}

TEST_CASE ("Listening to the side chain disables the gate's dials and every effect dial", "[gui][editor]")
{
    gui::ProcessorFixture fixture;
    // Every effect dial enabled by its own rules before listening.
    fixture.set ("transientsOn", 1.0f);
    // Values are normalised, 0 to 1, for setValueNotifyingHost. The three dials are set to the
    // middle so none is disabled by its own rules.
    fixture.set ("debleed", 1.0f);
    for (const auto* id : { "fat", "lpFreq", "hpFreq" })
        fixture.parameter (id).setValueNotifyingHost (0.5f);

    BrimvaleEditorComponent editor (fixture.processor);
    gui::dispatchPendingMessages();

    for (auto& c : effectDials (editor))
    {
        INFO (c.id);
        CHECK (c.dial.isEnabled());
    }

    // Listening is turned on, then off, so the check also covers every control coming back
    // enabled.
    for (const bool listening : { true, false })
    {
        INFO ("listening " << (int) listening);
        // As the host automates it: the handler runs as on a click.
        fixture.set ("sidechainListen", listening ? 1.0f : 0.0f);
        gui::dispatchPendingMessages();
        CHECK (editor.listenButton.getToggleState() == listening);
        CHECK (editorOnlyValue (fixture.processor, "sidechainListen") == listening);

        for (auto& c : gateControls (editor))
        {
            INFO (c.id);
            CHECK (c.dial.isEnabled() == ! listening);
        }
        for (auto& c : effectDials (editor))
        {
            INFO (c.id);
            CHECK (c.dial.isEnabled() == ! listening);
        }
        // Input gain and spike stay enabled in both states.
        CHECK (editor.mainPanel.inputGain.isEnabled());
        CHECK (editor.mainPanel.spike.isEnabled());
    }
}

TEST_CASE ("Host automation of the section switches runs the same handlers as a click", "[gui][editor]")
{
    gui::ProcessorFixture fixture;
    // Both dials under test need these away from 0.
    fixture.parameter ("fat").setValueNotifyingHost (0.5f);
    fixture.parameter ("hpFreq").setValueNotifyingHost (0.5f);
    BrimvaleEditorComponent editor (fixture.processor);

    struct Case
    {
        const char* id;
        juce::Button& dot;
        juce::Component& dial;
    };

    const Case cases[] = {
        { "transientsOn", editor.dynamicsTab.dot, editor.transientsPanel.punch },
        { "debleed", editor.debleedTab.dot, editor.debleedPanel.hpRelease },
    };

    for (const auto& c : cases)
    {
        INFO (c.id);
        // Off, on, off covers both transitions and ends where the state began.
        for (const bool on : { false, true, false })
        {
            fixture.set (c.id, on ? 1.0f : 0.0f);
            gui::dispatchPendingMessages();
            CHECK (c.dot.getToggleState() == on);
            CHECK (c.dial.isEnabled() == on);
        }
    }
}

TEST_CASE ("Clicks on the tab row switch panels; dots and drags do not", "[gui][editor]")
{
    gui::ProcessorFixture fixture;
    BrimvaleEditorComponent editor (fixture.processor);
    // A desktop window so simulated clicks reach the editor as they would on screen.
    gui::DesktopWindow window (editor, editor.getWidth(), editor.getHeight());
    gui::Pointer pointer (editor);

    // Converts a child's centre into editor coordinates, the frame the pointer uses.
    const auto centreOf = [&editor] (juce::Component& c) { return editor.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat(); };
    // Index of the visible panel: 0 main, 1 transients, 2 debleed, −1 if none.
    const auto shown = [&editor]
    {
        return editor.mainPanel.isVisible() ? 0 : editor.transientsPanel.isVisible() ? 1 : editor.debleedPanel.isVisible() ? 2 : -1;
    };

    const auto debleedWasOn = editor.debleedTab.dot.getToggleState();
    // A click on the dot flips debleed but keeps the main panel shown.
    pointer.click (editor, centreOf (editor.debleedTab.dot));
    gui::dispatchPendingMessages();
    CHECK (shown() == 0);
    CHECK (editor.debleedTab.dot.getToggleState() != debleedWasOn);

    // At (30, 14), left of the dot at x 93 and halfway down the 28-pixel row.
    const auto debleedText = editor.getLocalPoint (&editor.debleedTab, juce::Point<int> (30, 14)).toFloat();
    pointer.click (editor, debleedText);
    gui::dispatchPendingMessages();
    CHECK (shown() == 2);
    // Spaces the clicks 600 ms apart so they are not taken as a double-click.
    pointer.pause (600);
    pointer.click (editor, debleedText);
    gui::dispatchPendingMessages();
    // Clicking the already selected debleed tab brings the main panel back.
    CHECK (shown() == 0);

    // The Dynamics bar slider: a click selects its tab, a drag changes its value only.
    const auto dynamicsBar = editor.getLocalPoint (&editor.dynamicsTab, juce::Point<int> (40, 14)).toFloat();
    pointer.pause (600);
    pointer.click (editor, dynamicsBar);
    gui::dispatchPendingMessages();
    CHECK (shown() == 1);

    const auto before = fixture.valueOf ("transients");
    pointer.pause (600);
    pointer.press (editor, dynamicsBar);
    // A 30-pixel leftward drag in six steps changes the transients value but not the shown panel.
    pointer.dragInSteps (editor, dynamicsBar + juce::Point<float> (-30.0f, 0.0f), 6);
    pointer.release();
    gui::dispatchPendingMessages();
    CHECK (shown() == 1);
    CHECK (fixture.valueOf ("transients") != before);
}

TEST_CASE ("The editor feeds its gate view and holds the display data while it exists", "[gui][editor]")
{
    gui::ProcessorFixture fixture;
    REQUIRE_FALSE (fixture.processor.mDataSource.isShown());

    // A weak reference, so it can tell whether anything still owns the first editor's view after
    // that editor is gone.
    std::weak_ptr<ombrel::BrimvaleAudioProcessor::Visualisation> first;
    {
        BrimvaleEditorComponent editor (fixture.processor);
        CHECK (fixture.processor.mDataSource.isShown());
        CHECK (fixture.processor.mVisualisation == editor.nodeGraph.getGateView());
        first = editor.nodeGraph.getGateView();
    }
    CHECK_FALSE (fixture.processor.mDataSource.isShown());

    // A reopened editor installs its own view in place of the closed one's.
    BrimvaleEditorComponent reopened (fixture.processor);
    CHECK (fixture.processor.mVisualisation == reopened.nodeGraph.getGateView());
    // Expired means no shared owner of the closed editor's view remains, including the processor.
    CHECK (first.expired());
}
