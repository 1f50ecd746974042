// The equaliser top bar's value boxes and type box, as the top bar sets them up.

#include "ContactSheet.h"

#include "core/Config.h"
#include "gui/Palette.h"
#include "gui/controls/OmbrelComboBoxControl2.h"
#include "gui/controls/OmbrelEditBoxControl.h"
#include "support/ControlFixture.h"

namespace
{
namespace gui = test_support::gui;

// The top bar's colour, passed as every cell's background so the boxes are judged against it.
const juce::Colour topBarBackground { 0xFF3A2A45 };

// Gives a box the font, colours, suffix and 60 x 20 size used here for the top bar; highlighted
// text keeps the normal text colour.
void setUpAsTopBar (OmbrelEditBoxControl& box, const juce::String& suffix)
{
    const auto font = juce::Font (ombrel::Fonts::small()).withHeight (15.0f);
    box.lookAndFeel.valueFont = font;
    box.lookAndFeel.valueColour = ombrel::colours::topbar_text;
    box.editor.setFont (font);
    box.editor.setColour (juce::TextEditor::textColourId, ombrel::colours::topbar_text);
    box.editor.setColour (juce::TextEditor::highlightedTextColourId, ombrel::colours::topbar_text);
    box.setTextValueSuffix (suffix);
    box.setSize (60, 20);
}

/** Holds the controls in a real, focused window, so entries show their selection and caret. */
struct Stage : juce::Component
{
    // Paints the top bar colour behind the boxes in the real window.
    void paint (juce::Graphics& g) override { g.fillAll (topBarBackground); }
};

const screenshots::SheetRegistration boxes { "boxes", [] (screenshots::ContactSheet& sheet)
{
    gui::ProcessorFixture fixture;
    auto& parameters = fixture.parameters;

    Stage stage;
    stage.setSize (400, 300);
    // Each box is bound by ID to a parameter of the first filter; fixture.set changes the
    // parameter and the box shows the new value.
    OmbrelEditBoxControl gain (parameters, "filterGain0"), frequency (parameters, "filterFreq0"), quality (parameters, "filterQual0");
    setUpAsTopBar (gain, " db");
    setUpAsTopBar (frequency, {});
    setUpAsTopBar (quality, {});
    gain.setTopLeftPosition (10, 10);
    frequency.setTopLeftPosition (80, 10);
    quality.setTopLeftPosition (150, 10);
    for (auto* box : { &gain, &frequency, &quality })
        stage.addAndMakeVisible (box);

    // The window is opened before any pointer or key event is sent, so double-clicks, focus and
    // the caret act on a showing component.
    gui::DesktopWindow window (stage, 400, 300);
    gui::Pointer pointer (stage);

    sheet.beginRow ("edit boxes (frequency, gain with \" db\", quality), as the equaliser's top bar sets them up");
    // Each set is followed by a snapshot, so a cell shows the value set just before it.
    fixture.set ("filterGain0", 3.0f);
    sheet.add ("gain 3.0 db", gain, topBarBackground);
    fixture.set ("filterGain0", -24.0f);
    sheet.add ("gain at its low end", gain, topBarBackground);
    fixture.set ("filterFreq0", 1200.0f);
    sheet.add ("frequency 1200 Hz", frequency, topBarBackground);
    fixture.set ("filterFreq0", 20000.0f);
    sheet.add ("frequency at its top", frequency, topBarBackground);
    sheet.add ("quality 0.7", quality, topBarBackground);
    // Re-enabled right after its snapshot, so the gain box still takes the double-click and typing
    // of the next row.
    gain.setEnabled (false);
    sheet.add ("disabled (draws as enabled)", gain, topBarBackground);
    gain.setEnabled (true);

    sheet.beginRow ("entering a number: double-click, then typing");
    // Gain goes back to 3.0, so the opened entry shows the value the caption names.
    fixture.set ("filterGain0", 3.0f);
    pointer.doubleClick (gain, { 30.0f, 10.0f });
    // Dispatching pending messages lets the entry open and repaint before the snapshot.
    gui::dispatchPendingMessages();
    sheet.add ("opened: 3.0 selected", gain, topBarBackground);
    gui::typeText (stage, "-12.5");
    gui::dispatchPendingMessages();
    sheet.add ("typed -12.5", gain, topBarBackground);
    gui::pressKey (stage, juce::KeyPress (juce::KeyPress::returnKey));
    gui::dispatchPendingMessages();
    sheet.add ("after Return", gain, topBarBackground);

    // Frequency is still at 20000 from the first row when its entry opens.
    pointer.doubleClick (frequency, { 30.0f, 10.0f });
    gui::typeText (stage, "1.2kHz");
    gui::dispatchPendingMessages();
    // The captions give the expected result; the cell shows whatever the box really accepted.
    sheet.add ("frequency, typed 1.2kHz (letters refused)", frequency, topBarBackground);
    gui::pressKey (stage, juce::KeyPress (juce::KeyPress::returnKey));
    gui::dispatchPendingMessages();
    sheet.add ("after Return: 20 Hz", frequency, topBarBackground);

    sheet.beginRow ("type box (book cut at 11), closed and open");
    OmbrelComboBoxControl2 type (parameters, "filterType0");
    type.lookAndFeel.font = juce::Font (ombrel::Fonts::book()).withHeight (11.0f);
    type.setColour (juce::ComboBox::textColourId, ombrel::colours::topbar_text);
    // Item IDs start at 1, since a JUCE ComboBox reserves 0 for no selection.
    type.addItemList (ombrel::node_graph::sFilterTypes, 1);
    type.setBounds (10, 60, 70, 20);
    stage.addAndMakeVisible (type);

    // Indices are zero-based positions in the list; each cell is captioned with the text the box
    // shows.
    for (int index : { 2, 3, 0 })
    {
        type.setSelectedItemIndex (index, juce::dontSendNotification);
        sheet.add (type.getText(), type, topBarBackground);
    }

    type.setEnabled (false);
    sheet.add ("disabled: JUCE dims the text", type, topBarBackground);
    type.setEnabled (true);

    // Item index 2 is selected before the click that opens the list.
    type.setSelectedItemIndex (2, juce::dontSendNotification);
    pointer.click (type, { 20.0f, 10.0f });
    gui::dispatchPendingMessages();

    auto& desktop = juce::Desktop::getInstance();
    // The open list is a desktop component of its own; walking from the last one down, the first
    // showing one that is not the stage is taken as the popup.
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* popup = desktop.getComponent (i);
        if (popup == nullptr || popup == &stage || ! popup->isShowing())
            continue;

        // Hover the fourth row, as a user choosing HI SHELF would.
        juce::Component* fourthRow = nullptr;
        int row = 0;
        // Only visible children are counted, so the fourth visible one (count 3) is hovered; with
        // fewer, nothing is hovered but the list is still captured.
        for (auto* child : popup->getChildren())
            if (child->isVisible() && row++ == 3)
                fourthRow = child;

        if (fourthRow != nullptr)
        {
            gui::Pointer popupPointer (*popup);
            popupPointer.moveTo (*fourthRow, fourthRow->getLocalBounds().getCentre().toFloat());
            gui::dispatchPendingMessages();
        }

        sheet.add ("open list, HI SHELF hovered", *popup, topBarBackground);
        // Closes that popup and stops after the first one found.
        popup->exitModalState (0);
        break;
    }

    // Menus still open are dismissed, and their messages handled, before the stage and window are
    // destroyed at the end of the lambda.
    juce::PopupMenu::dismissAllActiveMenus();
    gui::dispatchPendingMessages();
} };
} // namespace
