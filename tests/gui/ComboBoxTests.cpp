/*
 * Tests the filter-type combo box: how it draws its chevron and lays out its text at several
 * widths, how its pop-up list looks, and that a choice reaches the parameter only when the box is
 * bound to one. ComboBoxUnderTest fills the box from sFilterTypes with item IDs from 1 and selects
 * index 2 without notification, so each test starts on PEAK with filterType0 expected at 2. The
 * open pop-up is found by searching the desktop's windows, since it is not a child of the stage.
 */
#include "core/Config.h"
#include "gui/Palette.h"
#include "gui/controls/OmbrelComboBoxControl2.h"
#include "support/ControlFixture.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <vector>

namespace gui = test_support::gui;

namespace
{
// The expected chevron colour, matched with a wide tolerance of 100 because the chevron is a thin
// antialiased stroke.
const juce::Colour chevron { 0xFFECEAFF };

/** A filter-type box in a window, set up as the equaliser's top bar sets it up. */
struct ComboBoxUnderTest : gui::ProcessorFixture
{
    // An ID that names no parameter gives a box bound to nothing, which the last test uses.
    explicit ComboBoxUnderTest (int width = 90, const juce::String& parameterID = "filterType0")
        : box (parameters, parameterID)
    {
        box.lookAndFeel.font = juce::Font (ombrel::Fonts::book()).withHeight (14.0f);
        box.addItemList (ombrel::node_graph::sFilterTypes, 1);
        // dontSendNotification keeps this first selection from writing to the parameter.
        box.setSelectedItemIndex (2, juce::dontSendNotification);
        box.setBounds (10, 10, width, 20);
        stage.addAndMakeVisible (box);
    }

    /** The open pop-up list's window, if there is one. */
    static juce::Component* openPopup()
    {
        // Queued messages are dispatched first, so a pop-up requested by an earlier click has been
        // created. The scan then goes from the top-most desktop window down and returns the first
        // showing one that is not a test Stage, or null when none is open.
        gui::dispatchPendingMessages();
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing() && dynamic_cast<gui::Stage*> (c) == nullptr)
                return c;
        return nullptr;
    }

    gui::Stage stage { 200, 200 };
    OmbrelComboBoxControl2 box;
    gui::Pointer pointer { stage };
};
} // namespace

TEST_CASE ("The combo box chevron follows its text, whatever the box's width", "[gui][controls]")
{
    // Three widths show that the chevron is placed from the width of the text, not from the box's
    // right edge.
    for (const int width : { 60, 90, 150 })
    {
        ComboBoxUnderTest fixture (width);
        // Hide the text, so the chevron is all that is drawn.
        fixture.box.setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
        REQUIRE (fixture.box.getText() == "PEAK");

        // textWidth depends on the 14-pixel book font set in the fixture. The checks below expect
        // the chevron's ink between textWidth + 12.5 and textWidth + 19.5, within one pixel.
        const auto textWidth = fixture.box.lookAndFeel.font.getStringWidthFloat ("PEAK");
        const auto image = gui::snapshotOf (fixture.box);
        const auto ink = gui::inkBounds (image, 40);

        INFO ("width " << width);
        // From (tw + 12.5, 8.25) down to (tw + 16, 11.75) and up to (tw + 19.5, 8.25), 1.25 wide.
        CHECK (std::abs (ink.getX() - (textWidth + 12.5f)) <= 1.0f);
        CHECK (std::abs (ink.getRight() - (textWidth + 19.5f)) <= 1.0f);
        CHECK (ink.getY() >= 7);
        CHECK (ink.getBottom() <= 13);
        // Column textWidth + 16 at row 11 lies on the tip of the V, where the stroke is solid.
        CHECK (gui::coloursMatch (image.getPixelAt ((int) (textWidth + 16.0f), 11), chevron, 100));

        // No background, no frame.
        CHECK (image.getPixelAt (1, 1).getAlpha() == 0);
        CHECK (image.getPixelAt (width - 2, 18).getAlpha() == 0);

        // The text's label leaves room for half the height, plus 5, on the right.
        auto* label = gui::findDescendant<juce::Label> (fixture.box);
        REQUIRE (label != nullptr);
        // width - 10 + 5 is width - 5: 55, 85 and 145 pixels for the three widths.
        CHECK (label->getBounds() == juce::Rectangle<int> (0, 0, width - 10 + 5, 20));
        CHECK (label->getJustificationType() == juce::Justification::centredLeft);
    }
}

TEST_CASE ("The combo box's pop-up list is light, with black centred entries, and choosing one sets the parameter", "[gui][controls]")
{
    ComboBoxUnderTest fixture;
    fixture.pointer.click (fixture.box, { 20.0f, 10.0f });

    // A SafePointer turns null if the pop-up is deleted, so the REQUIREs below catch a list that
    // closed early.
    juce::Component::SafePointer<juce::Component> popup = ComboBoxUnderTest::openPopup();
    REQUIRE (popup != nullptr);

    // The list's rows, top to bottom.
    std::vector<juce::Rectangle<int>> rows;
    for (auto* child : popup->getChildren())
        if (child->isVisible())
            rows.push_back (child->getBoundsInParent());
    // Children are sorted by their top edge, so rows[i] is the i-th entry shown; five rows are
    // expected.
    std::sort (rows.begin(), rows.end(), [] (auto a, auto b) { return a.getY() < b.getY(); });
    REQUIRE (rows.size() == 5);

    // Point at "HI SHELF", the fourth row.
    gui::Pointer popupPointer (*popup);
    popupPointer.moveTo (*popup, rows[3].getCentre().toFloat());
    gui::dispatchPendingMessages();
    REQUIRE (popup != nullptr);

    const auto image = gui::snapshotOf (*popup);
    const auto bounds = popup->getLocalBounds();
    // The list's right edge is white, rows not under the pointer are whitesmoke, and the fourth
    // row, under the pointer, is light grey.
    CHECK (gui::coloursMatch (image.getPixelAt (bounds.getRight() - 1, bounds.getCentreY()), juce::Colours::white));
    CHECK (gui::coloursMatch (image.getPixelAt (rows[0].getX() + 2, rows[0].getCentreY()), juce::Colours::whitesmoke));
    CHECK (gui::coloursMatch (image.getPixelAt (rows[3].getX() + 2, rows[3].getCentreY()), juce::Colours::lightgrey));

    // Every row's text is black (its darkest pixel is a neutral dark grey at least, the stems
    // being antialiased) and centred.
    for (size_t row = 0; row < rows.size(); ++row)
    {
        // textInk grows to cover every pixel darker than brightness 0.6, and darkest tracks the
        // single darkest pixel of the row.
        juce::Rectangle<int> textInk;
        auto darkest = juce::Colours::white;

        for (int y = rows[row].getY(); y < rows[row].getBottom(); ++y)
        {
            for (int x = rows[row].getX(); x < rows[row].getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getBrightness() < darkest.getBrightness())
                    darkest = pixel;
                if (pixel.getBrightness() < 0.6f)
                    textInk = textInk.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : textInk.getUnion ({ x, y, 1, 1 });
            }
        }

        INFO ("row " << row);
        CHECK (darkest.getBrightness() < 0.35f);
        CHECK (darkest.getSaturation() < 0.02f);
        // The ink's centre lies within 2 pixels of the row's centre, which shows the text is
        // centred rather than left-aligned.
        CHECK (std::abs (textInk.getCentreX() - rows[row].getCentreX()) <= 2);
    }

    // A menu ignores a release in its first quarter second.
    gui::runMessageLoopFor (300);
    popupPointer.click (*popup, rows[3].getCentre().toFloat());
    gui::dispatchPendingMessages();
    CHECK (fixture.box.getText() == "HI SHELF");
    // HI SHELF is index 3, and the parameter holds the index, so it reads 3.
    CHECK (fixture.valueOf ("filterType0") == Approx (3.0f));
}

TEST_CASE ("A disabled combo box opens no list; one without a parameter is a plain list", "[gui][controls]")
{
    SECTION ("disabled")
    {
        ComboBoxUnderTest fixture;
        // A click on the disabled box opens nothing and leaves the parameter at 2.
        fixture.box.setEnabled (false);
        fixture.pointer.click (fixture.box, { 20.0f, 10.0f });
        CHECK (ComboBoxUnderTest::openPopup() == nullptr);
        CHECK (fixture.valueOf ("filterType0") == Approx (2.0f));
    }

    SECTION ("no such parameter")
    {
        ComboBoxUnderTest fixture (90, "noSuchParameter");
        // Selecting index 4 here sends the default notification, yet filterType0 stays at 2,
        // because this box is bound to no parameter.
        fixture.box.setSelectedItemIndex (4);
        CHECK (fixture.box.getText() == "HP");
        CHECK (fixture.valueOf ("filterType0") == Approx (2.0f));
    }
}
