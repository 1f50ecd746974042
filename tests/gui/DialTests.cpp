/*
 * Tests the straight rotary dials inside a small window. It covers setup from a slider descriptor;
 * the drawing of caption, trapezoid track, fill, marker and value text; dimming; drag speeds with
 * and without Shift; double-click entry and reset; the parsing of typed numbers; and the sync
 * dial's division names. DialUnderTest builds a dial of any type, sets it up into its stage and
 * colours it, and its helpers double-click, type then press Return, or drag from the track. Tests
 * read results as parameter values, normalised proportions or snapshot pixels; the track's columns
 * follow xv = 16 + p * 38 and its rows span 19 to 28.
 */
#include "core/Config.h"
#include "gui/Palette.h"
#include "gui/controls/SliderSetup.h"
#include "support/ControlFixture.h"

#include <catch2/catch.hpp>

#include <memory>

namespace gui = test_support::gui;
namespace config = ombrel::config;
namespace colours = ombrel::colours;

namespace
{
/** A dial in a window, set up from its descriptor and coloured as the gate panel colours it. */
template <typename Dial = OmbrelRotaryControlStraight>
struct DialUnderTest : gui::ProcessorFixture
{
    // Extra arguments, such as the sync dial's names, go to the dial's constructor after the
    // parameters and ID. Without them the dial gets 0.0 and the dim flag when dimAtZero is set, or
    // 50.0 and false otherwise.
    template <typename... Extra>
    DialUnderTest (const config::SliderDescriptor<float>& d, bool dimAtZero, Extra&&... extra)
    {
        if constexpr (sizeof... (Extra) > 0)
            dial = std::make_unique<Dial> (parameters, d.id, std::forward<Extra> (extra)...);
        else
            dial = std::make_unique<Dial> (parameters, d.id, dimAtZero ? 0.0 : 50.0, dimAtZero);

        // setupStraightSlider also adds the dial to the stage and makes it visible, as the first
        // test checks.
        ombrel::gui::setupStraightSlider (&stage, *dial, d);
        dial->lookAndFeel.captionColour = colours::dial_label_text;
        dial->lookAndFeel.valueColour = colours::dial_value_text;
        dial->lookAndFeel.trackColour = colours::dial_label_background;
        dial->lookAndFeel.fillColour = colours::dial_fill;
        // Every coordinate in these tests assumes this 71 x 47 size, with the entry over rows 29
        // to 45.
        dial->setBounds (10, 10, 71, 47);
    }

    // Points in the dial's own coordinates. x 35.5 is the middle of 71 columns. y 38 falls in the
    // value-text rows 30 to 46, y 6 in the caption rows 0 to 17, and y 23 in the track rows 19 to
    // 28.
    static constexpr juce::Point<float> onValueText { 35.5f, 38.0f };
    static constexpr juce::Point<float> onCaption { 35.5f, 6.0f };
    static constexpr juce::Point<float> onTrack { 35.5f, 23.0f };

    void doubleClick (juce::Point<float> at) { pointer.doubleClick (*dial, at); }

    // Return ends every entry here. Dispatching pending messages afterwards lets the entry's
    // closing be handled before the caller checks.
    void type (const juce::String& text)
    {
        gui::typeText (stage, text);
        gui::pressKey (stage, juce::KeyPress (juce::KeyPress::returnKey));
        gui::dispatchPendingMessages();
    }

    // Every drag starts on the track and reaches its end in four moves, each carrying the given
    // modifier keys.
    void drag (juce::Point<float> by, juce::ModifierKeys keys = {})
    {
        pointer.press (*dial, onTrack);
        pointer.dragInSteps (*dial, onTrack + by, 4, keys);
        pointer.release();
    }

    gui::Stage stage { 100, 80 };
    std::unique_ptr<Dial> dial;
    gui::Pointer pointer { stage };
};

// The parameter's normalised value, from 0 to 1, so drag speeds can be checked without the unit of
// each range.
float proportionOf (const gui::ProcessorFixture& fixture, const juce::String& id)
{
    return fixture.parameter (id).getValue();
}
} // namespace

TEST_CASE ("setupStraightSlider applies the descriptor to a dial and adds it to its parent", "[gui][dials]")
{
    DialUnderTest<> fixture (config::Gate::attack, true);
    auto& look = fixture.dial->lookAndFeel;

    CHECK (fixture.dial->getParentComponent() == &fixture.stage);
    CHECK (fixture.dial->isVisible());
    CHECK (look.caption == "attack");
    CHECK (look.valueFont.getHeight() == Approx (17.0f));
    CHECK (look.valueFont.getTypefaceName() == ombrel::Fonts::small().getTypefaceName());
    CHECK (look.captionFont.getTypefaceName() == ombrel::Fonts::light().getTypefaceName());
    CHECK (look.captionFont.getExtraKerningFactor() == Approx (0.02f));
    // The entry uses the same 17-pixel height as the value font it covers.
    CHECK (fixture.dial->editor.getFont().getHeight() == Approx (17.0f));
    CHECK (look.useParameterText);

    // The entry lies over the value text.
    CHECK (fixture.dial->editor.getBounds() == juce::Rectangle<int> (0, 29, 71, 17));

    // The parameter's text with a blank and the unit: 3.5 ms.
    CHECK (look.getValueString (fixture.dial.get(), true, false) == "3.5 ms");
    // Without the unit flag the same value reads 3.5, with no blank and no unit.
    CHECK (look.getValueString (fixture.dial.get(), false, false) == "3.5");
}

TEST_CASE ("A dial draws caption, trapezoid track, fill from the left, marker and value text", "[gui][dials]")
{
    // Threshold from -72 to 6: at -33 the value is half way, xv = 16 + 0.5 * 38 = 35.
    DialUnderTest<> fixture (config::Gate::threshold, false);
    fixture.set ("threshold", -33.0f);
    const auto image = gui::snapshotOf (*fixture.dial);

    // Track rows 19...28 (yc = 19); fill from x 16 to 35 inside the trapezoid, track beyond.
    CHECK (gui::coloursMatch (image.getPixelAt (25, 24), colours::dial_fill));
    CHECK (gui::coloursMatch (image.getPixelAt (45, 24), colours::dial_label_background));
    CHECK (gui::coloursMatch (image.getPixelAt (35, 24), juce::Colours::black));
    // Outside the slanted ends: nothing.
    CHECK (image.getPixelAt (17, 20).getAlpha() == 0);
    CHECK (image.getPixelAt (53, 20).getAlpha() == 0);

    // Caption above the track, value text below it.
    const auto caption = gui::inkBounds (image, 60, { 0, 0, 71, 18 });
    const auto value = gui::inkBounds (image, 60, { 0, 30, 71, 17 });
    CHECK_FALSE (caption.isEmpty());
    CHECK_FALSE (value.isEmpty());
    // The caption is checked centred on 35 and the value text one pixel to the right, at 36, each
    // within 2 pixels.
    CHECK (std::abs (caption.getCentreX() - 35) <= 2);
    CHECK (std::abs (value.getCentreX() - 36) <= 2);
    // Threshold text keeps one decimal and shows its unit as db.
    CHECK (fixture.dial->lookAndFeel.getValueString (fixture.dial.get(), true, false) == "-33.0 db");
}

TEST_CASE ("Centred and reversed dials fill from the middle and from the right end", "[gui][dials]")
{
    struct Case
    {
        bool centred, reversed;
        float value;        // of a 0...100 parameter
        int filledX, emptyX; // columns inside the track, in the fill and outside it
    };

    // xv = 16 + p * 38; the middle is 16 + 39 / 2 = 35 (integer division).
    const Case cases[] = {
        { true, false, 75.0f, 40, 30 },   // xv 44.5: fill 35...44.5
        { true, false, 25.0f, 30, 40 },   // xv 25.5: fill 25.5...35
        { false, true, 25.0f, 40, 22 },   // xv 25.5: fill 25.5...55
        { false, false, 25.0f, 22, 40 },  // fill 16...25.5
    };

    // Each case copies the spike descriptor and changes only centred and reversed, so the same
    // 0...100 parameter is drawn four ways.
    for (const auto& c : cases)
    {
        auto descriptor = config::Gate::spike;
        descriptor.centred = c.centred;
        descriptor.reversed = c.reversed;
        DialUnderTest<> fixture (descriptor, false);
        fixture.set ("spike", c.value);
        const auto image = gui::snapshotOf (*fixture.dial);

        INFO ("centred " << c.centred << ", reversed " << c.reversed << ", value " << c.value);
        CHECK (gui::coloursMatch (image.getPixelAt (c.filledX, 24), colours::dial_fill));
        CHECK (gui::coloursMatch (image.getPixelAt (c.emptyX, 24), colours::dial_label_background));
        // Column 35 is the middle, so centred dials must show black there whichever side the fill
        // lies on.
        if (c.centred)
            CHECK (gui::coloursMatch (image.getPixelAt (35, 24), juce::Colours::black));
    }
}

TEST_CASE ("A dial at its dim value or disabled draws dimmed and a dimmed dial still works", "[gui][dials]")
{
    // "return" dims at 0 (its lowest value): no fill, the marker at x 16.
    DialUnderTest<> fixture (config::Gate::thresholdReturn, true);
    // Three snapshots are taken: undimmed at 1, dimmed by its value at 0, and disabled at 12,
    // halfway through the 24 dB range.
    fixture.set ("return", 1.0f);
    const auto normal = gui::snapshotOf (*fixture.dial);
    fixture.set ("return", 0.0f);
    const auto atZero = gui::snapshotOf (*fixture.dial);
    fixture.set ("return", 12.0f);
    fixture.dial->setEnabled (false);
    const auto disabled = gui::snapshotOf (*fixture.dial);
    fixture.dial->setEnabled (true);

    const juce::Rectangle<int> captionArea { 0, 0, 71, 18 }, valueArea { 0, 30, 71, 17 };
    // Undimmed text reaches full alpha, against 0xE6 in both dimmed cases.
    CHECK (gui::maximumAlpha (normal, captionArea) == 255);
    CHECK (gui::maximumAlpha (normal, valueArea) == 255);

    for (const auto* image : { &atZero, &disabled })
    {
        INFO ((image == &atZero ? "at its dim value" : "disabled"));
        CHECK (gui::maximumAlpha (*image, captionArea) == 0xE6);
        CHECK (gui::maximumAlpha (*image, valueArea) == 0xE6);
        // The track drops to alpha 102, which is 40 % of 255.
        CHECK (gui::coloursMatch (image->getPixelAt (45, 24), colours::dial_label_background.withAlpha ((juce::uint8) 102)));

        // The bottom edge of the outline (half a pixel into row 28) at half of its undimmed alpha.
        const auto outlineAlpha = (int) normal.getPixelAt (40, 28).getAlpha();
        // The dimmed outline is expected at outlineAlpha * 0x80 / 255, within 3; for example, an
        // undimmed alpha of 200 gives 100.
        CHECK (std::abs ((int) image->getPixelAt (40, 28).getAlpha() - outlineAlpha * 0x80 / 255) <= 3);
    }

    // Half way: the fill and the marker at x 35, each at 40 % over the track at 40 %.
    const auto track = colours::dial_label_background.withAlpha ((juce::uint8) 102);
    CHECK (gui::coloursMatch (disabled.getPixelAt (25, 24), track.overlaidWith (colours::dial_fill.withAlpha ((juce::uint8) 102)), 4));
    CHECK (gui::coloursMatch (disabled.getPixelAt (35, 24), track.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 102)), 4));

    // Dimmed by its value, the dial still takes a drag: 89 pixels for the whole range of 24 dB.
    fixture.set ("return", 0.0f);
    fixture.drag ({ 8.9f, 0.0f });
    // 8.9 pixels at 89 for the range is a tenth of 24 dB, so from 0 the value reaches 2.4.
    CHECK (fixture.valueOf ("return") == Approx (2.4f).margin (0.02));
}

TEST_CASE ("Dragging a dial: 89 pixels for the range, Shift for 897, changing Shift mid-drag does not jump", "[gui][dials]")
{
    // Threshold: 78 dB over the range.
    DialUnderTest<> fixture (config::Gate::threshold, false);
    fixture.set ("threshold", -40.0f);
    // Speeds are checked in proportions, so 8.9 pixels at 89 for the range add 0.1 whatever the
    // unit.
    const auto start = proportionOf (fixture, "threshold");
    auto& pointer = fixture.pointer;
    auto& dial = *fixture.dial;
    const auto at = DialUnderTest<>::onTrack;
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

    pointer.press (dial, at);
    pointer.dragInSteps (dial, at + juce::Point<float> (8.9f, 0.0f), 3);
    CHECK (proportionOf (fixture, "threshold") == Approx (start + 0.1f).margin (0.002));

    // The first move with Shift held starts the drag again where the pointer is: the value stays.
    auto position = at + juce::Point<float> (8.9f, 0.0f);
    const auto beforeFine = proportionOf (fixture, "threshold");
    position += { 1.0f, 0.0f };
    pointer.dragTo (dial, position, shift);
    CHECK (proportionOf (fixture, "threshold") == Approx (beforeFine).margin (0.0005));

    // Up counts like right: 4.485 right and 4.485 up make 8.97 pixels, a hundredth at 897.
    position += { 4.485f, -4.485f };
    pointer.dragInSteps (dial, position, 3, shift);
    const auto afterFine = proportionOf (fixture, "threshold");
    CHECK (afterFine == Approx (beforeFine + 0.01f).margin (0.0005));

    // Shift released: the drag starts again, then goes on at normal speed.
    position += { 1.0f, 0.0f };
    pointer.dragTo (dial, position);
    CHECK (proportionOf (fixture, "threshold") == Approx (afterFine).margin (0.0005));
    // 17.8 pixels left at 89 for the range take away 0.2.
    pointer.dragInSteps (dial, position + juce::Point<float> (-17.8f, 0.0f), 3);
    CHECK (proportionOf (fixture, "threshold") == Approx (afterFine - 0.2f).margin (0.002));
    pointer.release();
}

TEST_CASE ("Double-clicking a dial's value text opens its entry; elsewhere it resets to the default", "[gui][dials]")
{
    struct Case
    {
        const config::SliderDescriptor<float>* descriptor;
        float start;
        const char* entryText;
    };

    const Case cases[] = {
        { &config::Gate::lookAhead, 7.0f, "7.0" },        // unit ms, one decimal: the plain number
        { &config::Gate::threshold, -12.3f, "-12.3" },
        { &config::Transients::speed, 42.0f, "42" },      // no decimals
        { &config::Transients::outputClipType, 1.0f, "auto" }, // a word stays a word
        { &config::Debleed::lpAmount, 2.0f, "heavy" },
    };

    // Each case gets a fresh fixture, so one dial's entry or reset cannot affect the next.
    for (const auto& c : cases)
    {
        DialUnderTest<> fixture (*c.descriptor, false);
        fixture.set (c.descriptor->id, c.start);
        INFO (c.descriptor->id);

        fixture.doubleClick (DialUnderTest<>::onValueText);
        REQUIRE (fixture.dial->isEntering());
        CHECK (fixture.dial->editor.getText() == c.entryText);
        CHECK (fixture.dial->editor.hasKeyboardFocus (false));
        // While the entry is open the dial stops writing its value text, and the entry's caret is
        // white.
        CHECK_FALSE (fixture.dial->lookAndFeel.showValue);
        auto* caret = gui::findDescendant<juce::CaretComponent> (fixture.dial->editor);
        REQUIRE (caret != nullptr);
        CHECK (caret->findColour (juce::CaretComponent::caretColourId) == juce::Colours::white);

        // Return with the text unchanged keeps the value.
        fixture.type ({});
        CHECK_FALSE (fixture.dial->isEntering());
        CHECK (fixture.dial->lookAndFeel.showValue);
        CHECK (fixture.valueOf (c.descriptor->id) == Approx (c.start));

        // Each position first gets the start value back, since the double-click before it reset
        // the value to the default.
        for (const auto elsewhere : { DialUnderTest<>::onCaption, DialUnderTest<>::onTrack })
        {
            fixture.set (c.descriptor->id, c.start);
            fixture.doubleClick (elsewhere);
            CHECK_FALSE (fixture.dial->isEntering());
            CHECK (fixture.valueOf (c.descriptor->id) == Approx (c.descriptor->defaultValue));
        }
    }
}

TEST_CASE ("Typed dial entries: numbers in the unit, nonsense and empty text leave a valid, limited value", "[gui][dials]")
{
    struct Case
    {
        const config::SliderDescriptor<float>* descriptor;
        const char* typed;
        float expected;
    };

    const Case cases[] = {
        { &config::Gate::threshold, "-20.5", -20.5f },
        { &config::Gate::threshold, "999", 6.0f },     // beyond the range: its end
        { &config::Gate::threshold, "-999", -72.0f },
        { &config::Gate::threshold, "", 0.0f },        // empty: 0 dB
        { &config::Gate::threshold, "-", 0.0f },       // no number
        { &config::Gate::threshold, "--3", 0.0f },
        { &config::Gate::threshold, "1.2.3", 1.2f },
        { &config::Gate::hold, "", 1.0f },             // 0 ms, limited to the 1 ms start
        { &config::Gate::hold, "12ms", 12.0f },        // letters cannot be typed
        { &config::Gate::release, "0.004", 0.01f },
        { &config::Transients::outputClipType, "0", 2.0f }, // a number names no clip type: one past the last, limited
    };

    for (const auto& c : cases)
    {
        DialUnderTest<> fixture (*c.descriptor, false);
        // Each case starts from the default, so the entry opens with a known text.
        fixture.set (c.descriptor->id, c.descriptor->defaultValue);
        INFO (c.descriptor->id << ": typing \"" << c.typed << "\"");

        fixture.doubleClick (DialUnderTest<>::onValueText);
        REQUIRE (fixture.dial->isEntering());
        // The test relies on one Backspace clearing that opening text, so the typed characters
        // make up the whole entry.
        gui::pressKey (fixture.stage, juce::KeyPress (juce::KeyPress::backspaceKey));
        fixture.type (c.typed);

        CHECK_FALSE (fixture.dial->isEntering());
        CHECK (fixture.valueOf (c.descriptor->id) == Approx (c.expected).margin (0.005));
        const auto proportion = proportionOf (fixture, c.descriptor->id);
        // Whatever was typed, the stored proportion stays within 0 to 1.
        CHECK (proportion >= 0.0f);
        CHECK (proportion <= 1.0f);
    }
}

TEST_CASE ("A dial's entry applies on focus loss and stays open on Escape", "[gui][dials]")
{
    DialUnderTest<> fixture (config::Gate::floor, true);
    fixture.doubleClick (DialUnderTest<>::onValueText);
    REQUIRE (fixture.dial->isEntering());

    // Escape leaves the entry open and the value at -40, where floor starts in this fixture.
    gui::typeText (fixture.stage, "-60");
    gui::pressKey (fixture.stage, juce::KeyPress (juce::KeyPress::escapeKey));
    gui::dispatchPendingMessages();
    CHECK (fixture.dial->isEntering());
    CHECK (fixture.valueOf ("floor") == Approx (-40.0f));

    // Moving keyboard focus to the stage's focus catcher takes it from the entry, which then
    // closes and applies -60.
    fixture.stage.focusCatcher.grabKeyboardFocus();
    gui::dispatchPendingMessages();
    CHECK_FALSE (fixture.dial->isEntering());
    CHECK (fixture.valueOf ("floor") == Approx (-60.0f));
}

TEST_CASE ("A disabled dial ignores drags and double-clicks", "[gui][dials]")
{
    DialUnderTest<> fixture (config::Gate::threshold, false);
    fixture.set ("threshold", -30.0f);
    fixture.dial->setEnabled (false);

    // A drag and double-clicks on both the value text and the caption leave no entry open and the
    // value at -30.
    fixture.drag ({ 30.0f, -10.0f });
    fixture.doubleClick (DialUnderTest<>::onValueText);
    fixture.doubleClick (DialUnderTest<>::onCaption);

    CHECK_FALSE (fixture.dial->isEntering());
    CHECK (fixture.valueOf ("threshold") == Approx (-30.0f));
}

TEST_CASE ("The sync dial shows division names and takes a typed division index", "[gui][dials]")
{
    // The sync dial takes the division names as its extra constructor argument, and its parameter
    // holds an index into them.
    DialUnderTest<OmbrelSyncRotaryControl> fixture (config::Gate::releaseSync, false, config::Gate::SyncDivisionsNames);
    fixture.set ("releaseSync", 7.0f);

    // trim drops padding around the shown name. Index 7 shows 1/8, and the dial is not dimmed.
    CHECK (fixture.dial->lookAndFeel.getValueString (fixture.dial.get(), true, false).trim() == "1/8");
    CHECK_FALSE (fixture.dial->lookAndFeel.isDimmed (*fixture.dial));

    fixture.doubleClick (DialUnderTest<>::onValueText);
    REQUIRE (fixture.dial->isEntering());
    // The entry opens with the index, not the name.
    CHECK (fixture.dial->editor.getText() == "7");

    fixture.type ("10");
    CHECK (fixture.valueOf ("releaseSync") == Approx (10.0f));
    CHECK (fixture.dial->lookAndFeel.getValueString (fixture.dial.get(), true, false).trim() == "1/16");

    fixture.doubleClick (DialUnderTest<>::onValueText);
    gui::pressKey (fixture.stage, juce::KeyPress (juce::KeyPress::backspaceKey));
    // 99 is limited to 18, the index shown as 1/64 t.
    fixture.type ("99");
    CHECK (fixture.valueOf ("releaseSync") == Approx (18.0f));
    CHECK (fixture.dial->lookAndFeel.getValueString (fixture.dial.get(), true, false).trim() == "1/64 t");
}
