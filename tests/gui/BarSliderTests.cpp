/*
 * Exercises the bar slider bound to the CURVE macro by rendering it and by sending it simulated
 * pointer and key input. Each test builds a fresh BarSliderUnderTest, sets the curve parameter
 * through the processor fixture, drives the slider with the fixture's pointer or the stage's key
 * helpers, and then reads back the parameter or pixels of a snapshot. Written text is judged by
 * rendering a reference of the expected string in the text colour and measuring how much of its
 * solid ink the snapshot shows in that same colour.
 */
#include "core/Config.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"
#include "gui/controls/SliderSetup.h"
#include "support/ControlFixture.h"

#include <catch2/catch.hpp>

namespace gui = test_support::gui;
namespace colours = ombrel::colours;

namespace
{
/** The CURVE bar slider of the tab row, 112 x 28, in a window. */
struct BarSliderUnderTest : gui::ProcessorFixture
{
    // Members are built before this body runs, so stage and slider already exist here.
    // setupBarSlider returns the attachment that binds the slider to the curve parameter, and
    // keeping it in the member keeps that binding for the fixture's lifetime.
    BarSliderUnderTest()
    {
        attachment = ombrel::gui::setupBarSlider (slider, ombrel::config::Macro::curve, parameters);
        // 112 x 28 matches the size of the reference images, so a snapshot of the slider and a
        // reference line up pixel for pixel.
        slider.setBounds (10, 10, 112, 28);
        stage.addAndMakeVisible (slider);
    }

    // The centre of the slider in its own coordinates: 112 / 2 = 56 and 28 / 2 = 14.
    static constexpr juce::Point<float> middle { 56.0f, 14.0f };

    gui::Stage stage { 140, 60 };
    OmbrelSlider slider;
    // Declared after slider, so it is destroyed first, while the slider it binds still exists.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    // Declared last, after the stage it takes, so the stage is built before it.
    gui::Pointer pointer { stage };
};

/** Text in the slider's text colour, centred in (0, 1, w, h), as the bar slider should write it. */
juce::Image referenceText (const juce::String& text, const juce::Font& font)
{
    // The last argument clears the image, so only the drawn text leaves non-transparent pixels.
    juce::Image image (juce::Image::ARGB, 112, 28, true);
    juce::Graphics g (image);
    g.setColour (colours::slider_text);
    g.setFont (font);
    // The rectangle starts at y 1, one pixel below plain centring in the 28 rows. The comparison
    // in shareOfTextShown works only if the slider places its text at this same spot.
    g.drawText (text, juce::Rectangle<int> (0, 1, 112, 28), juce::Justification::centred, false);
    return image;
}

/** The share of the reference's solid text pixels that the image shows in the text colour. */
float shareOfTextShown (const juce::Image& image, const juce::Image& reference)
{
    // Only fully opaque reference pixels count. This leaves out antialiased glyph edges, whose
    // colour in the snapshot blends with whatever lies behind them. coloursMatch gets a tolerance
    // of 3.
    int solid = 0, shown = 0;
    for (int y = 0; y < reference.getHeight(); ++y)
    {
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            if (reference.getPixelAt (x, y).getAlpha() == 255)
            {
                ++solid;
                shown += gui::coloursMatch (image.getPixelAt (x, y), colours::slider_text, 3) ? 1 : 0;
            }
        }
    }
    // An empty reference, with no solid pixel, yields 0 rather than dividing by zero.
    return solid == 0 ? 0.0f : (float) shown / (float) solid;
}
} // namespace

TEST_CASE ("A bar slider fills its value's share and writes its caption, or its value while hovered", "[gui][barslider]")
{
    BarSliderUnderTest fixture;
    fixture.set ("curve", 50.0f);

    const auto caption = referenceText ("CURVE", fixture.slider.lookAndFeel.captionFont);
    const auto value = referenceText ("50%", fixture.slider.lookAndFeel.valueFont);

    auto image = gui::snapshotOf (fixture.slider);
    // At 50 % the fill covers half of the 112 pixels, up to about x 56. Columns 3 and 52 are
    // inside it, and column 60 is past it, where nothing is drawn.
    CHECK (gui::coloursMatch (image.getPixelAt (3, 3), colours::slider_fill));
    CHECK (gui::coloursMatch (image.getPixelAt (52, 3), colours::slider_fill));
    CHECK (image.getPixelAt (60, 3).getAlpha() == 0);
    CHECK (shareOfTextShown (image, caption) == 1.0f);

    // Hovering sets the slider's Hovered property. The value text then replaces the caption, and
    // the hover colour is laid over the whole bar: on top of the fill at x 3, and alone at x 100.
    fixture.pointer.moveTo (fixture.slider, BarSliderUnderTest::middle);
    CHECK (fixture.slider.getProperties()["Hovered"] == juce::var (true));
    image = gui::snapshotOf (fixture.slider);
    CHECK (shareOfTextShown (image, value) == 1.0f);
    // Below half rather than zero, since some caption pixels can coincide with value glyphs drawn
    // in the same colour.
    CHECK (shareOfTextShown (image, caption) < 0.5f);
    CHECK (gui::coloursMatch (image.getPixelAt (3, 3), colours::slider_fill.overlaidWith (colours::hover_fill)));
    CHECK (gui::coloursMatch (image.getPixelAt (100, 3), colours::hover_fill));

    // Leaving clears Hovered, and the caption comes back in full.
    fixture.pointer.leave();
    CHECK (fixture.slider.getProperties()["Hovered"] == juce::var (false));
    CHECK (shareOfTextShown (gui::snapshotOf (fixture.slider), caption) == 1.0f);
}

TEST_CASE ("A selected bar slider fills in the selected colour over the opaque panel colour; a disabled one darkens the rest", "[gui][barslider]")
{
    BarSliderUnderTest fixture;
    // At 25 % the fill ends near x 28, so column 3 shows the fill and column 100 shows what lies
    // beyond it.
    fixture.set ("curve", 25.0f);
    // The panel colour forced fully opaque; the selected slider paints this beyond its fill.
    const auto opaquePanel = colours::fxBackgroundFill.withAlpha ((juce::uint8) 0xFF);
    const auto darkened = juce::Colours::black.withAlpha ((juce::uint8) 0x80);

    fixture.slider.getProperties().set (ombrel::OmbrelGeneralLookAndFeel::selectedTabIdentifier(), true);
    auto image = gui::snapshotOf (fixture.slider);
    CHECK (gui::coloursMatch (image.getPixelAt (3, 3), colours::slider_fill_selected));
    CHECK (gui::coloursMatch (image.getPixelAt (100, 3), opaquePanel));

    // Disabling lays half-alpha black over the part beyond the fill, while the fill keeps its
    // colour.
    fixture.slider.setEnabled (false);
    image = gui::snapshotOf (fixture.slider);
    CHECK (gui::coloursMatch (image.getPixelAt (3, 3), colours::slider_fill_selected));
    CHECK (gui::coloursMatch (image.getPixelAt (100, 3), opaquePanel.overlaidWith (darkened)));

    // Unselected and disabled, nothing opaque lies under the darkening, so column 100 shows the
    // half-alpha black alone.
    fixture.slider.getProperties().set (ombrel::OmbrelGeneralLookAndFeel::selectedTabIdentifier(), false);
    image = gui::snapshotOf (fixture.slider);
    CHECK (gui::coloursMatch (image.getPixelAt (3, 3), colours::slider_fill));
    CHECK (gui::coloursMatch (image.getPixelAt (100, 3), darkened));
}

TEST_CASE ("Dragging a bar slider right or up raises it, 74 pixels for the whole range", "[gui][barslider]")
{
    BarSliderUnderTest fixture;
    fixture.set ("curve", 20.0f);

    fixture.pointer.press (fixture.slider, BarSliderUnderTest::middle);
    // 18.5 pixels right plus 18.5 up count as 37 pixels. From 20, 37 / 74 of the 0...100 range
    // adds 50, giving 70.
    fixture.pointer.dragInSteps (fixture.slider, BarSliderUnderTest::middle + juce::Point<float> (18.5f, -18.5f), 4);
    fixture.pointer.release();
    CHECK (fixture.valueOf ("curve") == Approx (70.0f).margin (0.02));

    // A press without a move leaves the value where it is: the bar does not jump to the pointer.
    fixture.pointer.click (fixture.slider, { 5.0f, 14.0f });
    CHECK (fixture.valueOf ("curve") == Approx (70.0f).margin (0.02));
}

TEST_CASE ("Double-clicking a bar slider opens a number entry in its middle; closing it applies the number", "[gui][barslider]")
{
    struct Case
    {
        const char* typed;
        bool escape;
        float expected;
    };

    const Case cases[] = {
        { "75", false, 75.0f },
        { "250", false, 100.0f }, // limited to the range
        { "-5", false, 0.0f },
        { "", false, 0.0f },      // nothing typed: 0
        { "75", true, 40.0f },    // Escape keeps the value
    };

    // Each case uses a fresh fixture starting at 40, so a value left by an earlier case cannot
    // carry into the next.
    for (const auto& c : cases)
    {
        BarSliderUnderTest fixture;
        fixture.set ("curve", 40.0f);
        INFO ("typing \"" << c.typed << "\"" << (c.escape ? " then Escape" : ""));

        fixture.pointer.doubleClick (fixture.slider, BarSliderUnderTest::middle);
        CHECK (fixture.valueOf ("curve") == Approx (40.0f)); // no reset
        REQUIRE (fixture.slider.isEntering());

        auto* editor = gui::findDescendant<juce::TextEditor> (fixture.slider);
        REQUIRE (editor != nullptr);
        CHECK (editor->hasKeyboardFocus (false));
        // The entry's bounds, mapped into slider coordinates, must lie within columns 22 to 89 of
        // the 112.
        const auto inSlider = fixture.slider.getLocalArea (editor, editor->getLocalBounds());
        CHECK (inSlider.getX() >= 22);
        CHECK (inSlider.getRight() <= 22 + 67);

        // While the entry is open the bar itself writes no text.
        const auto bar = fixture.slider.createComponentSnapshot (fixture.slider.getLocalBounds(), false, 1.0f)
                             .convertedToFormat (juce::Image::ARGB);
        CHECK (shareOfTextShown (bar, referenceText ("CURVE", fixture.slider.lookAndFeel.captionFont)) == 0.0f);
        CHECK (shareOfTextShown (bar, referenceText ("40%", fixture.slider.lookAndFeel.valueFont)) == 0.0f);

        // The test relies on one Backspace clearing the entry's opening text, so the typed
        // characters make up the whole entry. In the empty case this leaves nothing, which applies
        // 0.
        gui::pressKey (fixture.stage, juce::KeyPress (juce::KeyPress::backspaceKey));
        gui::typeText (fixture.stage, c.typed);
        gui::pressKey (fixture.stage, juce::KeyPress (c.escape ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey));
        // Pending messages are dispatched so any work queued by the key presses has run before the
        // checks.
        gui::dispatchPendingMessages();

        CHECK_FALSE (fixture.slider.isEntering());
        // Once the entry has closed, no Label is left inside the slider.
        CHECK (gui::findDescendant<juce::Label> (fixture.slider) == nullptr);
        CHECK (fixture.valueOf ("curve") == Approx (c.expected));
    }
}

TEST_CASE ("A disabled bar slider ignores drags and double-clicks", "[gui][barslider]")
{
    BarSliderUnderTest fixture;
    fixture.set ("curve", 30.0f);
    fixture.slider.setEnabled (false);

    // While the slider is disabled, neither the double-click nor the 30-pixel drag has any effect:
    // no entry opens and the value stays at 30.
    fixture.pointer.doubleClick (fixture.slider, BarSliderUnderTest::middle);
    CHECK_FALSE (fixture.slider.isEntering());

    fixture.pointer.press (fixture.slider, BarSliderUnderTest::middle);
    fixture.pointer.dragInSteps (fixture.slider, BarSliderUnderTest::middle + juce::Point<float> (30.0f, 0.0f), 3);
    fixture.pointer.release();
    CHECK (fixture.valueOf ("curve") == Approx (30.0f));
}
