/*
 * Tests the value edit box and the number formatting behind it. Covered are rounding, drawn text
 * compared pixel for pixel with a reference image, parsing and limiting of typed entries, Escape
 * and focus-loss handling, drag sensitivity and the disabled state. Each test builds an
 * EditBoxUnderTest, sets a parameter through the processor fixture and drives the box with a
 * simulated pointer and keys. It then dispatches pending messages before reading the parameter
 * back.
 */
#include "gui/Palette.h"
#include "gui/controls/NumberEntry.h"
#include "gui/controls/OmbrelEditBoxControl.h"
#include "support/ControlFixture.h"

#include <catch2/catch.hpp>

namespace gui = test_support::gui;

namespace
{
// Shared by the fixture's look-and-feel and the reference image so their pixels can match exactly.
// It also identifies drawn value pixels while an entry is open.
const juce::Colour valueColour { 0xFFFF3366 };

/** An edit box in a window, set up as the equaliser's top bar sets up its value boxes. */
struct EditBoxUnderTest : gui::ProcessorFixture
{
    // The base fixture is built before any member, so `parameters` exists when `box` binds to it.
    // Members then initialise in declaration order: stage, box, pointer.
    explicit EditBoxUnderTest (const juce::String& parameterID, const juce::String& suffix = {})
        : box (parameters, parameterID)
    {
        // The reference text is drawn with this same font, read back from the look-and-feel, so
        // both renderings agree.
        box.lookAndFeel.valueFont = juce::Font (ombrel::Fonts::small()).withHeight (14.0f);
        box.lookAndFeel.valueColour = valueColour;
        box.editor.setFont (juce::Font (ombrel::Fonts::small()).withHeight (14.0f));
        box.setTextValueSuffix (suffix);
        // A 60×20 box, the same size the snapshot comparisons and referenceValueText use.
        box.setBounds (10, 10, 60, 20);
        stage.addAndMakeVisible (box);
    }

    // The centre of the 60×20 box in the box's own coordinates. Every pointer call passes the box
    // as the reference component.
    juce::Point<float> middle() const { return { 30.0f, 10.0f }; }

    gui::Stage stage { 120, 60 };
    OmbrelEditBoxControl box;
    // Declared after `stage` because it takes a reference to it.
    gui::Pointer pointer { stage };
};

/** The value text as the box should draw it: fitted into the box, left-aligned, one line. */
juce::Image referenceValueText (const juce::String& text, const juce::Font& font, int width, int height)
{
    // The image is cleared to transparent, so a zero-difference comparison needs the box's
    // snapshot to hold nothing but this text.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setFont (font);
    g.setColour (valueColour);
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centredLeft, 1, 0.0f);
    return image;
}
} // namespace

// 0.125, 2.5 and 350.25 are exact in binary, so each tests a true half. -0.04 expects "0.0" with
// no minus sign. -2.5 rounding to "-3" shows halves go away from zero on both sides. A negative
// decimal count such as -1 acts like 0 (7.4 → "7").
TEST_CASE ("Number formatting for the entries rounds halves away from zero", "[gui][controls]")
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };

    for (const auto& c : { Case { 350.25, 1, "350.3" }, Case { 12.0, 1, "12.0" }, Case { -0.04, 1, "0.0" },
                           Case { 0.125, 2, "0.13" }, Case { 2.5, 0, "3" }, Case { -2.5, 0, "-3" }, Case { 7.4, -1, "7" } })
    {
        // Labels any failure with the case that caused it.
        INFO (c.value << " with " << c.decimals << " decimals");
        CHECK (ombrel::gui::number_entry::formatNumber (c.value, c.decimals) == c.text);
    }
}

TEST_CASE ("The edit box draws its value text left-aligned with the suffix, and hides it while entering", "[gui][controls]")
{
    EditBoxUnderTest fixture ("filterGain0", " db");
    fixture.set ("filterGain0", 3.0f);

    const auto shown = gui::snapshotOf (fixture.box);
    // Value 3.0 at one decimal plus the suffix " db" gives "3.0 db", the only ink expected in the
    // box.
    CHECK (gui::countDifferingPixels (shown, referenceValueText ("3.0 db", fixture.box.lookAndFeel.valueFont, 60, 20)) == 0);
    // Left alignment: the first inked column lies within two pixels of the left edge.
    CHECK (gui::inkBounds (shown).getX() <= 2);

    fixture.pointer.doubleClick (fixture.box, fixture.middle());
    REQUIRE (fixture.box.isEntering());

    // Only the editor's own text shows (in its own colour): the drawn value is gone.
    const auto entering = gui::snapshotOf (fixture.box);
    // Alpha is forced to opaque so only the colour channels are compared, with a tolerance of 40.
    int inValueColour = 0;
    for (int y = 0; y < entering.getHeight(); ++y)
        for (int x = 0; x < entering.getWidth(); ++x)
            inValueColour += gui::coloursMatch (entering.getPixelAt (x, y).withAlpha ((juce::uint8) 255), valueColour, 40) ? 1 : 0;
    CHECK (inValueColour == 0);
    // Something is still drawn (the editor's text), so a zero count above doesn't come from an
    // empty image.
    CHECK_FALSE (gui::inkBounds (entering).isEmpty());
}

TEST_CASE ("Typed entries set the parameter in its own unit, limited to its range", "[gui][controls]")
{
    struct Case
    {
        const char* parameterID;
        float start;
        const char* typed; // what reaches the editor after the character filter
        float expected;
    };

    // filterGain0 runs from -24 to 24 and filterFreq0 from 20 to 20000, as the clamped results
    // show. "7654321" is cut to 765432 before it is limited to 20000.
    const Case cases[] = {
        { "filterGain0", 3.0f, "30", 24.0f },       // beyond the range: its end
        { "filterGain0", 3.0f, "-30", -24.0f },
        { "filterGain0", 3.0f, "12.5", 12.5f },
        { "filterGain0", 3.0f, "", 0.0f },          // empty: 0 in the parameter's unit
        { "filterGain0", 3.0f, "-", 0.0f },         // no number: 0
        { "filterGain0", 3.0f, "1.2.3", 1.2f },     // the leading number
        { "filterFreq0", 350.0f, "1200", 1200.0f },
        { "filterFreq0", 350.0f, "1.2", 20.0f },    // 1.2 Hz, limited to the range
        { "filterFreq0", 350.0f, "", 20.0f },
        { "filterFreq0", 350.0f, "-50", 20.0f },    // no logarithm of a negative frequency
        { "filterFreq0", 350.0f, "1200k", 1200.0f },   // letters cannot be typed
        { "filterFreq0", 350.0f, "7654321", 20000.0f }, // six characters at most: 765432
        { "filterQual0", 1.0f, "0", 0.2f },
    };

    for (const auto& c : cases)
    {
        // A fresh fixture per case, so each one starts from its own start value.
        EditBoxUnderTest fixture (c.parameterID);
        fixture.set (c.parameterID, c.start);

        fixture.pointer.doubleClick (fixture.box, fixture.middle());
        INFO (c.parameterID << ": typing \"" << c.typed << "\"");
        REQUIRE (fixture.box.isEntering());
        CHECK (fixture.box.editor.hasKeyboardFocus (false));

        // The entry starts with all of its text selected, so typing replaces it.
        CHECK (fixture.box.editor.getHighlightedRegion() == juce::Range<int> (0, fixture.box.editor.getTotalNumChars()));
        // Typing nothing would leave the selected text in place, so Backspace deletes it first.
        if (juce::String (c.typed).isEmpty())
            gui::pressKey (fixture.stage, juce::KeyPress (juce::KeyPress::backspaceKey));
        gui::typeText (fixture.stage, c.typed);
        gui::pressKey (fixture.stage, juce::KeyPress (juce::KeyPress::returnKey));
        // Lets asynchronous parameter and component updates land before the checks.
        gui::dispatchPendingMessages();

        CHECK_FALSE (fixture.box.isEntering());
        CHECK (fixture.box.lookAndFeel.showValue);
        CHECK (fixture.valueOf (c.parameterID) == Approx (c.expected).margin (0.01));
    }
}

TEST_CASE ("The entry opens with the value at one decimal and a white caret; Escape keeps it open; focus loss applies it", "[gui][controls]")
{
    EditBoxUnderTest fixture ("filterGain0", " db");
    fixture.set ("filterGain0", 3.0f);

    fixture.pointer.doubleClick (fixture.box, fixture.middle());
    REQUIRE (fixture.box.isEntering());
    // The entry holds the bare number at one decimal, without the " db" suffix.
    CHECK (fixture.box.editor.getText() == "3.0");
    CHECK_FALSE (fixture.box.lookAndFeel.showValue);

    auto* caret = gui::findDescendant<juce::CaretComponent> (fixture.box.editor);
    REQUIRE (caret != nullptr);
    CHECK (caret->findColour (juce::CaretComponent::caretColourId) == juce::Colours::white);

    gui::typeText (fixture.stage, "12");
    // Escape after typing "12" leaves the entry open and the parameter untouched.
    gui::pressKey (fixture.stage, juce::KeyPress (juce::KeyPress::escapeKey));
    gui::dispatchPendingMessages();
    CHECK (fixture.box.isEntering());
    CHECK (fixture.valueOf ("filterGain0") == Approx (3.0f));

    // Moving keyboard focus to the stage's focus catcher ends the entry and applies the typed 12.
    fixture.stage.focusCatcher.grabKeyboardFocus();
    gui::dispatchPendingMessages();
    CHECK_FALSE (fixture.box.isEntering());
    CHECK (fixture.valueOf ("filterGain0") == Approx (12.0f));
}

// The gain range is 48 dB over 112 pixels. Dragging up 28 px gives 0 + 12 = 12. Dragging down 56
// px from there gives 12 − 24 = −12.
TEST_CASE ("Dragging the edit box up raises the value, 112 pixels for the whole range", "[gui][controls]")
{
    EditBoxUnderTest fixture ("filterGain0");
    fixture.set ("filterGain0", 0.0f);

    fixture.pointer.press (fixture.box, fixture.middle());
    fixture.pointer.dragInSteps (fixture.box, fixture.middle() - juce::Point<float> (0.0f, 28.0f), 4);
    fixture.pointer.release();
    CHECK (fixture.valueOf ("filterGain0") == Approx (12.0f).margin (0.01));

    fixture.pointer.press (fixture.box, fixture.middle());
    // This drag starts from the 12 the first drag left, not from 0.
    fixture.pointer.dragInSteps (fixture.box, fixture.middle() + juce::Point<float> (0.0f, 56.0f), 4);
    fixture.pointer.release();
    CHECK (fixture.valueOf ("filterGain0") == Approx (-12.0f).margin (0.01));
}

TEST_CASE ("A disabled edit box ignores double-clicks and drags", "[gui][controls]")
{
    EditBoxUnderTest fixture ("filterGain0", " db");
    fixture.set ("filterGain0", 3.0f);
    // The parameter value is set before disabling, so the box still shows 3.0 with its suffix.
    fixture.box.setEnabled (false);

    fixture.pointer.doubleClick (fixture.box, fixture.middle());
    CHECK_FALSE (fixture.box.isEntering());
    CHECK (fixture.box.lookAndFeel.showValue);

    fixture.pointer.press (fixture.box, fixture.middle());
    fixture.pointer.dragInSteps (fixture.box, fixture.middle() - juce::Point<float> (0.0f, 40.0f), 4);
    fixture.pointer.release();
    // Neither the double-click nor the 40-pixel drag reached the parameter.
    CHECK (fixture.valueOf ("filterGain0") == Approx (3.0f));
}
