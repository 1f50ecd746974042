/*
 * Tests the equaliser top bar in the editor's frame: which controls it shows for zero, one or
 * several selected nodes, how the single-node row is laid out, how the change labels move a whole
 * group by dragging or typing, and how SOLO follows the selection. BarFixture adds the display
 * toggle to the bar's left end, and its select call sets the selection and then refreshes the bar.
 * The bar is checked only after pending messages have been dispatched and updateGUI has run, or
 * after the message loop has been run, so each check sees state the bar has already applied.
 */
#include "gui/node_graph/SmartLabel.h"
#include "support/NodeGraphFixture.h"

#include <catch2/catch.hpp>

// The equaliser's top bar in the editor's frame: what it shows for the selection, the solo
// button, and the change labels that move a group of nodes by dragging or typing.
namespace gui = test_support::gui;
using Fixture = gui::NodeGraphInWindow;
using ombrel::node_graph::gui::SmartLabel;

namespace
{
/** The frame with the editor's display toggle added at the left end of the bar. */
struct BarFixture : Fixture
{
    BarFixture()
    {
        // The raw pointer is taken before the unique_ptr moves into the bar, which then owns the
        // button; eqToggle is only an observer.
        auto button = std::make_unique<juce::TextButton> ("EQ");
        eqToggle = button.get();
        eqToggle->getProperties().set (ombrel::OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, 2);
        topBar().addLeftButton (std::move (button));
    }

    // Resetting first means nodes from an earlier select never linger. Dispatching lets the
    // selection's listeners run, and updateGUI rebuilds the bar now, so checks that follow can
    // read it at once.
    void select (std::initializer_list<int> nodes)
    {
        selection().reset();
        for (auto node : nodes)
            selection().set (node, true);
        gui::dispatchPendingMessages();
        topBar().updateGUI();
    }

    juce::TextButton* eqToggle = nullptr;
};
} // namespace

TEST_CASE ("The top bar shows the toggle alone, one node's boxes, or the group's change labels", "[gui][equaliser]")
{
    BarFixture fixture;
    auto& bar = fixture.topBar();
    auto& solo = bar.getSoloButton();

    // Collects the nodes, of all six, whose editor is shown, judged by the frequency box. It also
    // requires every box of that editor to share the same visibility, so a half-shown editor fails
    // the test.
    const auto boxesShown = [&bar]
    {
        std::vector<int> nodes;
        for (int i = 0; i < 6; ++i)
        {
            auto& editor = bar.getNodeEditor (i);
            const auto shown = editor.frequencyBox.isVisible();
            for (auto* box : editor.all())
                REQUIRE (box->isVisible() == shown);
            if (shown)
                nodes.push_back (i);
        }
        return nodes;
    };

    // The three change labels must be shown or hidden together; one visibility is returned for all
    // of them.
    const auto changeLabelsShown = [&bar]
    {
        const auto shown = bar.getFrequencyChangeLabel().isVisible();
        REQUIRE (bar.getGainChangeLabel().isVisible() == shown);
        REQUIRE (bar.getQualityChangeLabel().isVisible() == shown);
        return shown;
    };

    // The three captions must also appear together, like the change labels.
    const auto captionsShown = [&bar]
    {
        const auto shown = bar.getFrequencyCaption().isVisible();
        REQUIRE (bar.getGainCaption().isVisible() == shown);
        REQUIRE (bar.getQualityCaption().isVisible() == shown);
        return shown;
    };

    SECTION ("no node selected: only the toggle")
    {
        fixture.select ({});
        CHECK (fixture.eqToggle->isVisible());
        CHECK_FALSE (solo.isVisible());
        CHECK_FALSE (captionsShown());
        CHECK_FALSE (changeLabelsShown());
        CHECK (boxesShown().empty());
    }

    SECTION ("one node selected: SOLO, the captions and that node's four boxes")
    {
        fixture.select ({ 3 });
        CHECK_FALSE (fixture.eqToggle->isVisible());
        CHECK (solo.isVisible());
        CHECK (solo.isEnabled());
        CHECK (captionsShown());
        CHECK_FALSE (changeLabelsShown());
        CHECK (boxesShown() == std::vector<int> { 3 });
        CHECK (bar.getNodeEditor (3).typeBox.getText() == "PEAK");

        // The row reads SOLO, FREQ, frequency, GAIN, gain, QUAL, quality, type, left to right.
        auto& editor = bar.getNodeEditor (3);
        const juce::Component* row[] = { &solo, &bar.getFrequencyCaption(), &editor.frequencyBox, &bar.getGainCaption(),
                                         &editor.gainBox, &bar.getQualityCaption(), &editor.qualityBox, &editor.typeBox };
        // Each component must start exactly where the previous one ends, so the row has no gaps or
        // overlaps, and the last box must stay inside the bar.
        for (size_t i = 1; i < std::size (row); ++i)
            CHECK (row[i]->getX() == row[i - 1]->getRight());
        CHECK (editor.typeBox.getRight() <= bar.getWidth());
        CHECK (editor.gainBox.getY() == bar.getGainCaption().getY() - 1);
    }

    SECTION ("two nodes selected: SOLO disabled and the change labels at zero")
    {
        fixture.select ({ 1, 4 });
        CHECK (solo.isVisible());
        CHECK_FALSE (solo.isEnabled());
        CHECK (captionsShown());
        CHECK (changeLabelsShown());
        CHECK (boxesShown().empty());
        // With no movement yet, each label reads zero with one decimal and its unit; the quality
        // label has an empty unit.
        CHECK (bar.getFrequencyChangeLabel().getText() == "0.0 oct");
        CHECK (bar.getGainChangeLabel().getText() == "0.0 db");
        CHECK (bar.getQualityChangeLabel().getText() == "0.0 ");
    }
}

TEST_CASE ("A change label moves every selected node by the same amount", "[gui][equaliser]")
{
    BarFixture fixture;
    auto& bar = fixture.topBar();
    auto& pointer = *fixture.pointer;

    fixture.setNode (1, { Fixture::peak, 1000.0f, 1.0f, 0.0f });
    fixture.setNode (4, { Fixture::peak, 15000.0f, 2.0f, -3.0f });
    fixture.select ({ 1, 4 });

    // Presses at the label's centre, moves one pixel up and releases, then dispatches so the
    // parameter changes settle before the checks.
    const auto dragOneUp = [&] (SmartLabel& label)
    {
        const auto centre = label.getLocalBounds().getCentre().toFloat();
        pointer.press (label, centre);
        pointer.dragTo (label, centre - juce::Point<float> (0.0f, 1.0f));
        pointer.release();
        gui::dispatchPendingMessages();
    };

    // Each node moves by the same amount: 1.0 becomes 1.04 and 2.0 becomes 2.04.
    SECTION ("one pixel up on the quality label is 4 steps of 0.01")
    {
        dragOneUp (bar.getQualityChangeLabel());
        CHECK (fixture.valueOf ("filterQual1") == Approx (1.04f));
        CHECK (fixture.valueOf ("filterQual4") == Approx (2.04f));
    }

    // One pixel is 0.25 dB, so 0 dB becomes 0.25 and -3 dB becomes -2.75. The label then shows 0.3
    // because it rounds to one decimal.
    SECTION ("one pixel up on the gain label is 25 steps of 0.01 dB")
    {
        dragOneUp (bar.getGainChangeLabel());
        CHECK (fixture.valueOf ("filterGain1") == Approx (0.25f));
        CHECK (fixture.valueOf ("filterGain4") == Approx (-2.75f));

        bar.updateGUI();
        CHECK (bar.getGainChangeLabel().getText() == "0.3 db");
    }

    // Node 4 sits at 15 kHz, so it can rise only log2 (20000 / 15000), about 0.415 octave. The
    // whole group moves by that amount instead of 1 octave, which takes node 1 from 1000 Hz to
    // about 1333 Hz.
    SECTION ("typing 1 octave moves the group until the higher node reaches 20 kHz")
    {
        auto& label = bar.getFrequencyChangeLabel();
        pointer.doubleClick (label, label.getLocalBounds().getCentre().toFloat());
        REQUIRE (label.isBeingEdited());
        CHECK (label.getCurrentTextEditor()->getText() == "0.0");

        gui::typeText (fixture.holder, "1");
        gui::pressKey (fixture.holder, juce::KeyPress (juce::KeyPress::returnKey));
        gui::dispatchPendingMessages();

        CHECK (fixture.valueOf ("filterFreq4") == Approx (20000.0f));
        CHECK (fixture.valueOf ("filterFreq1") == Approx (1000.0f * 4.0f / 3.0f).epsilon (1e-4));

        bar.updateGUI();
        CHECK (label.getText() == "0.4 oct"); // log2 (4/3) as far as the group could go
    }

    // After a 0.25 dB drag, clearing the editor and pressing return puts each gain back to its
    // value at selection time, 0 and -3 dB.
    SECTION ("typed text without a number moves the group back to where it was selected")
    {
        dragOneUp (bar.getGainChangeLabel());
        bar.updateGUI();

        auto& label = bar.getGainChangeLabel();
        pointer.doubleClick (label, label.getLocalBounds().getCentre().toFloat());
        gui::pressKey (fixture.holder, juce::KeyPress (juce::KeyPress::deleteKey));
        gui::pressKey (fixture.holder, juce::KeyPress (juce::KeyPress::returnKey));
        gui::dispatchPendingMessages();

        CHECK (fixture.valueOf ("filterGain1") == Approx (0.0f).margin (1e-4));
        CHECK (fixture.valueOf ("filterGain4") == Approx (-3.0f));
    }

    // Node 1 is at 20 dB, so +10 would reach 30. The change is cut to +4 for every node, giving 24
    // dB and 1 dB.
    SECTION ("a gain change that would push a node past +24 dB is shortened for the whole group")
    {
        fixture.setNode (1, { Fixture::peak, 1000.0f, 1.0f, 20.0f });
        fixture.select ({ 1, 4 });
        bar.getGainChangeLabel().onValueChange (10.0f);
        CHECK (fixture.valueOf ("filterGain1") == Approx (24.0f));
        CHECK (fixture.valueOf ("filterGain4") == Approx (1.0f));
    }
}

TEST_CASE ("A change label shows its value with one decimal and its unit", "[gui][equaliser]")
{
    SmartLabel octaves ("oct", 3.5f), plain ("", 5.0f);

    // -1.25 shows as -1.3, and -0.01 shows as 0.0 with no minus sign.
    for (auto [value, text] : { std::pair { 0.5f, "0.5 oct" }, { -1.25f, "-1.3 oct" }, { -0.01f, "0.0 oct" } })
    {
        octaves.setValue (value);
        CHECK (octaves.getText() == text);
    }

    // An empty unit still leaves the space after the number.
    plain.setValue (0.0f);
    CHECK (plain.getText() == "0.0 ");
}

TEST_CASE ("SOLO solos the one selected node and goes off with the selection", "[gui][equaliser]")
{
    BarFixture fixture;
    auto& bar = fixture.topBar();
    auto& soloButton = bar.getSoloButton();

    // Clicking node 3 selects it alone, and the refresh makes SOLO clickable before the pointer
    // reaches it.
    fixture.click (3);
    bar.updateGUI();
    fixture.pointer->click (soloButton, soloButton.getLocalBounds().getCentre().toFloat());
    gui::dispatchPendingMessages();

    CHECK (fixture.isSoloOn());
    CHECK (soloButton.getToggleState());
    CHECK (fixture.display().getHandle (3).isSolo());

    SECTION ("deselecting every node turns solo off within the bar's 100 ms refresh")
    {
        fixture.selection().reset();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // Solo is cleared on the bar's refresh rather than at once, so the message loop is run in
        // 10 ms turns until solo goes off or a second has passed.
        while (fixture.isSoloOn() && juce::Time::getMillisecondCounterHiRes() - start < 1000.0)
            gui::runMessageLoopFor (10);

        CHECK_FALSE (fixture.isSoloOn());
        CHECK_FALSE (soloButton.getToggleState());
    }

    SECTION ("opening the editor again turns solo off")
    {
        // Building a second frame on the same processor and parameters is enough to clear the
        // stored solo.
        Fixture::Frame another (fixture.processor, fixture.parameters, fixture.processor.mDataSource);
        CHECK_FALSE (fixture.isSoloOn());
    }

    SECTION ("with two nodes selected SOLO cannot be clicked")
    {
        // Shift-click adds node 1 to the selection. With two nodes selected SOLO is disabled, so
        // the click after it must leave solo off.
        fixture.click (1, juce::ModifierKeys::shiftModifier);
        bar.updateGUI();
        CHECK_FALSE (fixture.isSoloOn()); // adding a node turned it off
        fixture.pointer->click (soloButton, soloButton.getLocalBounds().getCentre().toFloat());
        gui::dispatchPendingMessages();
        CHECK_FALSE (fixture.isSoloOn());
    }

    SECTION ("solo set from outside, as a restored state does, shows on the button")
    {
        // Setting false first and refreshing makes sure the button starts off, so the later true
        // can only reach the toggle through updateGUI.
        fixture.solo() = false;
        bar.updateGUI();
        fixture.solo() = true;
        bar.updateGUI();
        CHECK (soloButton.getToggleState());
    }
}
