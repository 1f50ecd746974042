/*
 * Tests the editor-side managers that tie controls to the processor's "NonAudioParameters" child
 * tree: the value and boolean managers, the tab manager, the mouse state manager and the side-dot
 * wrapper. Values are changed either directly on the tree or through a host-style restore that
 * round-trips the state through XML. Callbacks arrive asynchronously, so tests dispatch pending
 * messages before they check anything. The tab tests drive a TabRow with pointer events in a
 * desktop window and compare the stored SelectedTab, the visible panel and each tab control's
 * SelectedTab property.
 */
#include "core/PluginProcessor.h"
#include "gui/ComponentMouseStateManager.h"
#include "gui/ComponentWithSideDotButton.h"
#include "gui/NonAudioParameterManager.h"
#include "gui/TabManager.h"
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

#include <memory>
#include <vector>

namespace gui = test_support::gui;

namespace
{
// Property names that the managers write onto components and that the look and feel reads.
const juce::Identifier selectedTabId { "SelectedTab" }, hoveredId { "Hovered" }, buttonTypeId { "ButtonType" };

juce::ValueTree nonAudioValues (ombrel::BrimvaleAudioProcessor& processor)
{
    // The child is looked up again on every call, so after a restore this returns the new tree
    // rather than the one held before.
    return processor.mParameters.state.getChildWithName ("NonAudioParameters");
}

/** Saves the processor's state, lets `edit` change the editor-only values of the copy, and
    restores it as a host does. */
template <typename Edit>
void restoreEdited (ombrel::BrimvaleAudioProcessor& processor, Edit edit)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    REQUIRE (xml != nullptr);
    // The editor-only values appear as a child element of the saved XML; the REQUIREs stop the
    // test if the save lacks it.
    auto* values = xml->getChildByName ("NonAudioParameters");
    REQUIRE (values != nullptr);
    edit (*values);

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    // Setting the state replaces the tree, so any ValueTree handle taken earlier refers to a tree
    // the processor no longer uses.
    processor.setStateInformation (edited.getData(), (int) edited.getSize());
}

/** The tab row as the editor builds it: a slider-like control for tab 1, a text button with a
    side dot for tab 2, and one panel per tab below them. */
struct TabRow : juce::Component
{
    explicit TabRow (juce::AudioProcessorValueTreeState& tree)
        : tabs (tree, "SelectedTab")
    {
        dynamics.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        dynamics.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        dynamics.setSliderSnapsToMousePosition (false);
        dynamics.setRange (0.0, 100.0);
        dynamics.setValue (50.0, juce::dontSendNotification);
        // The wrapper's text button; the side dot is a separate button next to it.
        debleed.component.setButtonText ("DEBLEED");

        for (auto* c : std::initializer_list<juce::Component*> { &dynamics, &debleed, &panels[0], &panels[1], &panels[2] })
            addAndMakeVisible (c);

        // Tab 0 has no control of its own, and its panel is the one shown by default. The selected
        // value indexes both lists, so tab 1 pairs the Dynamics slider with panel 1 and tab 2
        // pairs DEBLEED with panel 2.
        tabs.setTabs ({ nullptr, &dynamics, &debleed.component }, { { &panels[0] }, { &panels[1] }, { &panels[2] } });
        setSize (300, 100);
    }

    void resized() override
    {
        dynamics.setBounds (0, 0, 111, 28);
        debleed.setBounds (112, 0, 111, 28);
        for (auto& panel : panels)
            panel.setBounds (0, 30, 300, 70);
    }

    int visiblePanel() const
    {
        int visible = -1, count = 0;
        for (int i = 0; i < 3; ++i)
            if (panels[i].isVisible())
            {
                visible = i;
                ++count;
            }
        // Returns -1 when no panel is visible and -2 when several are, so comparing it with a tab
        // index also fails when panels show together.
        return count > 1 ? -2 : visible;
    }

    juce::Slider dynamics;
    ombrel::ComponentWithSideDotButton<juce::TextButton> debleed;
    juce::Component panels[3];
    ombrel::TabManager tabs;
};
} // namespace

//==============================================================================
TEST_CASE ("An editor-only value reaches its callback on the message thread", "[gui][managers]")
{
    ombrel::BrimvaleAudioProcessor processor;
    // The manager binds to the "eqDisplay" property, which the check below expects to start out
    // true.
    ombrel::NonAudioParameterManager manager (processor.mParameters, "eqDisplay");

    std::vector<juce::var> seen;
    manager.onValueChanged = [&] (juce::Value& v) { seen.push_back (v.getValue()); };

    REQUIRE (manager.nonAudioTree == nonAudioValues (processor));
    CHECK ((bool) manager.value.getValue() == true);

    nonAudioValues (processor).setProperty ("eqDisplay", false, nullptr);
    // The change is not reported straight away; the callback runs only once the message queue is
    // dispatched.
    CHECK (seen.empty()); // asynchronous
    gui::dispatchPendingMessages();
    REQUIRE (seen.size() == 1);
    CHECK ((bool) seen[0] == false);

    SECTION ("a state without the value reads as void and can be written without harm")
    {
        ombrel::NonAudioParameterManager missing (processor.mParameters, "noSuchValue");
        // A property the tree lacks reads as void, and writing through the value creates it on the
        // tree.
        CHECK (missing.value.getValue().isVoid());
        missing.value = 3;
        CHECK ((int) nonAudioValues (processor)["noSuchValue"] == 3);
    }
}

TEST_CASE ("A state restored by the host moves every binding to the new tree", "[gui][managers]")
{
    ombrel::BrimvaleAudioProcessor processor;
    // A handle to the tree from before any restore, used afterwards to show that the manager has
    // let go of it.
    auto oldValues = nonAudioValues (processor);

    ombrel::NonAudioParameterManager manager (processor.mParameters, "SelectedTab");
    int calls = 0;
    int lastTab = -1;
    manager.onValueChanged = [&] (juce::Value& v) { ++calls; lastTab = (int) v.getValue(); };

    SECTION ("the same value: nothing to follow")
    {
        // Restoring identical values replaces the tree without a callback, yet the manager follows
        // the new tree.
        restoreEdited (processor, [] (juce::XmlElement&) {});
        gui::dispatchPendingMessages();
        CHECK (calls == 0);
        CHECK (manager.nonAudioTree == nonAudioValues (processor));
        CHECK (manager.nonAudioTree != oldValues);
    }

    SECTION ("a different value: the callback follows it once")
    {
        restoreEdited (processor, [] (juce::XmlElement& values) { values.setAttribute ("SelectedTab", 2); });
        gui::dispatchPendingMessages();
        CHECK (calls == 1);
        CHECK (lastTab == 2);
    }

    // Changes reach the manager through the new tree only.
    calls = 0;
    // A write to the old tree's handle does not reach the manager.
    oldValues.setProperty ("SelectedTab", 1, nullptr);
    gui::dispatchPendingMessages();
    CHECK (calls == 0);

    nonAudioValues (processor).setProperty ("SelectedTab", 1, nullptr);
    gui::dispatchPendingMessages();
    CHECK (calls == 1);
    CHECK (lastTab == 1);

    // A write through the manager lands on the new tree, and the old tree keeps its 1.
    manager.value = 0;
    CHECK ((int) nonAudioValues (processor)["SelectedTab"] == 0);
    CHECK ((int) oldValues["SelectedTab"] == 1);
}

TEST_CASE ("A toggle button and a boolean editor-only value stay in step", "[gui][managers]")
{
    ombrel::BrimvaleAudioProcessor processor;
    // The value is set before the manager exists, to show that the manager reads it on
    // construction.
    nonAudioValues (processor).setProperty ("sidechainListen", true, nullptr);

    juce::TextButton button ("listen");
    button.setClickingTogglesState (true);
    button.setSize (40, 20);

    std::vector<bool> seen;
    auto manager = std::make_unique<ombrel::NonAudioBooleanManager> (processor.mParameters, "sidechainListen", button,
                                                                     [&] (bool on) { seen.push_back (on); });

    // In step with the stored value from the start.
    CHECK (button.getToggleState());
    // Construction puts the button in step and reports the current value to the owner exactly
    // once.
    REQUIRE (seen == std::vector<bool> { true });

    SECTION ("a click writes the value, and the owner hears of it")
    {
        gui::DesktopWindow window (button, 40, 20);
        gui::Pointer pointer (button);
        // With clicking toggling the state, this click turns the button off; the manager writes
        // false and reports it.
        pointer.click (button, { 20.0f, 10.0f });
        gui::dispatchPendingMessages();

        CHECK_FALSE (button.getToggleState());
        CHECK ((bool) nonAudioValues (processor)["sidechainListen"] == false);
        CHECK (seen == std::vector<bool> { true, false });
    }

    SECTION ("a change of the value moves the button")
    {
        nonAudioValues (processor).setProperty ("sidechainListen", false, nullptr);
        gui::dispatchPendingMessages();
        CHECK_FALSE (button.getToggleState());
        // A change made on the tree reaches the owner's callback as well as the button.
        CHECK (seen == std::vector<bool> { true, false });
    }

    SECTION ("a restored state with the value on moves the button after a restore that turned it off")
    {
        // The restore turns the value off; the button and the owner follow, just as they would for
        // a direct tree change.
        restoreEdited (processor, [] (juce::XmlElement& values) { values.setAttribute ("sidechainListen", 0); });
        gui::dispatchPendingMessages();
        CHECK_FALSE (button.getToggleState());
        CHECK (seen == std::vector<bool> { true, false });
    }

    SECTION ("a missing value starts the button off and tells the owner so")
    {
        juce::TextButton other;
        other.setToggleState (true, juce::dontSendNotification);
        std::vector<bool> otherSeen;
        // With no stored value, the button is forced off although it started on, and the owner
        // hears false.
        ombrel::NonAudioBooleanManager missing (processor.mParameters, "noSuchValue", other, [&] (bool on) { otherSeen.push_back (on); });
        CHECK_FALSE (other.getToggleState());
        CHECK (otherSeen == std::vector<bool> { false });
    }

    SECTION ("a button that goes first is left alone")
    {
        auto shortLived = std::make_unique<juce::TextButton>();
        ombrel::NonAudioBooleanManager bound (processor.mParameters, "sidechainListen", *shortLived, [] (bool) {});
        // The button is destroyed while its manager lives on; the value change that follows must
        // not touch it, and the section passes simply by finishing.
        shortLived.reset();
        nonAudioValues (processor).setProperty ("sidechainListen", false, nullptr);
        gui::dispatchPendingMessages();
    }

    // Gone before the value changes: no call reaches a destroyed manager.
    manager.reset();
    const auto callsBefore = seen.size();
    nonAudioValues (processor).setProperty ("sidechainListen", ! (bool) nonAudioValues (processor)["sidechainListen"], nullptr);
    gui::dispatchPendingMessages();
    // The count is unchanged because the manager was destroyed before the value changed.
    CHECK (seen.size() == callsBefore);
}

//==============================================================================
TEST_CASE ("Tabs switch on a click and return to the gate panel on a second one", "[gui][managers][tabs]")
{
    ombrel::BrimvaleAudioProcessor processor;
    TabRow row (processor.mParameters);
    gui::DesktopWindow window (row, 300, 100);
    gui::Pointer pointer (row);

    const auto selectedTab = [&] { return (int) nonAudioValues (processor)["SelectedTab"]; };

    // With the processor's initial SelectedTab, panel 0, the gate panel, is shown.
    REQUIRE (row.visiblePanel() == 0);

    // The text and Dynamics points share coordinates but are taken relative to different
    // components; x 104 of the 111-wide wrapper falls in its dot, which spans 93 to 111.
    const juce::Point<float> onDynamics { 40.0f, 14.0f }, onDebleedText { 40.0f, 14.0f }, onDebleedDot { 104.0f, 14.0f };

    // What a step does to the Dynamics control's value and to the DEBLEED dot besides the tab.
    enum class Dynamics { unchanged, raised, moved };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int expectedTab;
        Dynamics dynamics;
        bool togglesDot;
    };

    // The steps run in order and each builds on the tab left by the one before. A second click on
    // the selected DEBLEED goes back to tab 0; the one-pixel wobble on the already-selected
    // Dynamics counts as a click and goes back to 0 the same way, moving the value by a pixel's
    // worth.
    const Step steps[] = {
        { "click on the DEBLEED text", [&] { pointer.click (row.debleed.component, onDebleedText); }, 2, Dynamics::unchanged, false },
        { "click on the selected DEBLEED again", [&] { pointer.click (row.debleed.component, onDebleedText); }, 0, Dynamics::unchanged, false },
        { "click on the Dynamics control", [&] { pointer.click (row.dynamics, onDynamics); }, 1, Dynamics::unchanged, false },
        { "click on the DEBLEED dot", [&] { pointer.click (row.debleed, onDebleedDot); }, 1, Dynamics::unchanged, true },
        { "drag on the Dynamics control", [&] {
              pointer.press (row.dynamics, onDynamics);
              pointer.dragInSteps (row.dynamics, onDynamics + juce::Point<float> (0.0f, -20.0f), 4);
              pointer.release();
          }, 1, Dynamics::raised, false },
        { "a one-pixel wobble is still a click", [&] {
              pointer.press (row.dynamics, onDynamics);
              pointer.dragTo (row.dynamics, onDynamics + juce::Point<float> (1.0f, 0.0f));
              pointer.release();
          }, 0, Dynamics::moved, false },
        { "click on the DEBLEED text", [&] { pointer.click (row.debleed.component, onDebleedText); }, 2, Dynamics::unchanged, false },
        { "click on the Dynamics control from the Debleed tab", [&] { pointer.click (row.dynamics, onDynamics); }, 1, Dynamics::unchanged, false },
    };

    for (const auto& step : steps)
    {
        INFO (step.what);
        const auto dynamicsBefore = row.dynamics.getValue();
        const auto dotBefore = row.debleed.dot.getToggleState();
        step.act();
        gui::dispatchPendingMessages();

        CHECK (selectedTab() == step.expectedTab);
        CHECK (row.visiblePanel() == step.expectedTab);
        CHECK ((bool) row.dynamics.getProperties()[selectedTabId] == (step.expectedTab == 1));
        // Each tab control carries SelectedTab only while its own tab is selected, as the look and
        // feel expects.
        CHECK ((bool) row.debleed.component.getProperties()[selectedTabId] == (step.expectedTab == 2));
        // dotBefore != togglesDot acts as an exclusive or: the dot flips only on the step that
        // toggles it.
        CHECK (row.debleed.dot.getToggleState() == (dotBefore != step.togglesDot));

        // A step marked moved is left unchecked, since its slight value change is allowed.
        if (step.dynamics == Dynamics::unchanged)
            CHECK (row.dynamics.getValue() == dynamicsBefore);
        else if (step.dynamics == Dynamics::raised)
            CHECK (row.dynamics.getValue() > dynamicsBefore + 5.0);
    }
}

TEST_CASE ("A selected tab that matches no tab hides every panel", "[gui][managers][tabs]")
{
    ombrel::BrimvaleAudioProcessor processor;
    // An out-of-range tab is stored before the row is built, so the tab manager starts from it.
    nonAudioValues (processor).setProperty ("SelectedTab", 7, nullptr);

    TabRow row (processor.mParameters);
    gui::DesktopWindow window (row, 300, 100);
    CHECK (row.visiblePanel() == -1);
    CHECK_FALSE ((bool) row.dynamics.getProperties()[selectedTabId]);
    CHECK_FALSE ((bool) row.debleed.component.getProperties()[selectedTabId]);

    // A tab control still selects its tab.
    gui::Pointer pointer (row);
    pointer.click (row.debleed.component, { 40.0f, 14.0f });
    gui::dispatchPendingMessages();
    // Starting from a tab that matches nothing, a click still selects a valid tab.
    CHECK (row.visiblePanel() == 2);

    SECTION ("a missing value shows the gate panel")
    {
        // Removing the value altogether falls back to panel 0.
        nonAudioValues (processor).removeProperty ("SelectedTab", nullptr);
        gui::dispatchPendingMessages();
        CHECK (row.visiblePanel() == 0);
    }
}

TEST_CASE ("After the host restores another tab, the panels and tab controls follow it", "[gui][managers][tabs]")
{
    ombrel::BrimvaleAudioProcessor processor;
    TabRow row (processor.mParameters);
    gui::DesktopWindow window (row, 300, 100);
    gui::Pointer pointer (row);

    pointer.click (row.debleed.component, { 40.0f, 14.0f });
    gui::dispatchPendingMessages();
    REQUIRE (row.visiblePanel() == 2);

    // The restore moves the tab away from 2, which the DEBLEED click selected.
    restoreEdited (processor, [] (juce::XmlElement& values) { values.setAttribute ("SelectedTab", 0); });
    gui::dispatchPendingMessages();
    CHECK (row.visiblePanel() == 0);
    CHECK_FALSE ((bool) row.debleed.component.getProperties()[selectedTabId]);

    // The DEBLEED control selects its tab again at the first click.
    pointer.click (row.debleed.component, { 40.0f, 14.0f });
    gui::dispatchPendingMessages();
    CHECK (row.visiblePanel() == 2);
    CHECK ((int) nonAudioValues (processor)["SelectedTab"] == 2);
}

//==============================================================================
TEST_CASE ("The mouse state manager marks the watched component under the pointer as hovered", "[gui][managers]")
{
    juce::Component content;
    juce::TextButton first ("first"), second ("second"), unwatched ("unwatched");
    auto shortLived = std::make_unique<juce::TextButton> ("gone");

    for (auto* c : { &first, &second, &unwatched, shortLived.get() })
        content.addAndMakeVisible (c);

    first.setBounds (0, 0, 50, 20);
    second.setBounds (60, 0, 50, 20);
    unwatched.setBounds (120, 0, 50, 20);
    shortLived->setBounds (180, 0, 50, 20);

    gui::DesktopWindow window (content, 240, 40);
    gui::Pointer pointer (content);

    // The unwatched button is never added, and shortLived is watched but destroyed later.
    auto manager = std::make_unique<ombrel::ComponentMouseStateManager>();
    manager->addComponent (first);
    manager->addComponent (second);
    manager->addComponent (*shortLived);

    const auto hovered = [] (juce::Component& c) { return (bool) c.getProperties()[hoveredId]; };

    // Hovered is set on the move itself; no messages are dispatched before the check.
    pointer.moveTo (content, { 25.0f, 10.0f });
    CHECK (hovered (first));
    CHECK_FALSE (hovered (second));

    pointer.moveTo (content, { 85.0f, 10.0f });
    CHECK_FALSE (hovered (first));
    CHECK (hovered (second));

    pointer.moveTo (content, { 145.0f, 10.0f });
    CHECK_FALSE (hovered (second));
    // An unwatched component never receives the property, not even as false.
    CHECK_FALSE (unwatched.getProperties().contains (hoveredId));

    pointer.leave();

    // A watched component that goes before the manager is forgotten, not touched.
    shortLived.reset();
    // The manager goes after one of its watched components and must not touch the destroyed one.
    manager.reset();
    pointer.moveTo (content, { 25.0f, 10.0f });
    // With the manager gone, moving over a component no longer marks it.
    CHECK_FALSE (hovered (first));
}

TEST_CASE ("A side dot sits over the right end of its control and toggles on its own", "[gui][managers]")
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> expectedDot;
    };

    // The dot is 0.66 of the height wide (18 in the tab row), never wider than the whole.
    const Case cases[] = {
        { 111, 28, { 93, 0, 18, 28 } },
        { 10, 28, { 0, 0, 10, 28 } },
        { 200, 50, { 167, 0, 33, 50 } },
        { 40, 0, { 40, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        INFO (c.width << " x " << c.height);
        ombrel::ComponentWithSideDotButton<juce::TextButton> tab;
        tab.setSize (c.width, c.height);
        // The wrapped component always fills the wrapper's whole area.
        CHECK (tab.component.getBounds() == juce::Rectangle<int> (0, 0, c.width, c.height));
        // Worked values: 0.66 x 28 gives 18, placed at 111 - 18 = 93; 0.66 x 50 gives 33, placed
        // at 167; at width 10 the 18 is capped to the full 10; at height 0 the dot has zero size
        // at x 40.
        CHECK (tab.dot.getBounds() == c.expectedDot);
    }

    ombrel::ComponentWithSideDotButton<juce::TextButton> tab;
    // The dot is marked as type 1, the dot-only button drawn by the look and feel.
    CHECK ((int) tab.dot.getProperties()[buttonTypeId] == 1);
    // The dot is added after the component, so it lies above it and receives clicks in its area
    // first.
    CHECK (tab.getIndexOfChildComponent (&tab.component) < tab.getIndexOfChildComponent (&tab.dot));

    tab.setSize (111, 28);
    gui::DesktopWindow window (tab, 111, 28);
    gui::Pointer pointer (tab);

    int componentClicks = 0;
    tab.component.onClick = [&] { ++componentClicks; };

    // x 102 falls in the dot (93 to 111): the dot toggles each time and the component's onClick
    // never runs.
    pointer.click (tab, { 102.0f, 14.0f });
    CHECK (tab.dot.getToggleState());
    pointer.click (tab, { 102.0f, 14.0f });
    CHECK_FALSE (tab.dot.getToggleState());
    CHECK (componentClicks == 0);

    // x 40 is outside the dot, so the click reaches the wrapped component.
    pointer.click (tab, { 40.0f, 14.0f });
    CHECK (componentClicks == 1);
}
