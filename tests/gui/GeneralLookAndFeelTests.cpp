/*
 * Tests how the general look and feel draws a text button from the properties set on it (button
 * type, Enabled, SelectedTab, Hovered, FontType) and from its toggle state. Each case builds a
 * ButtonUnderTest, whose parent holds the look and feel so the button inherits it, sets
 * properties, takes a snapshot and checks chosen pixels, ink bounds or alpha against palette
 * colours. A reference drawing of the tab text made straight with Graphics allows pixel-exact
 * comparison. The static property readers, the hover overlay and getTopButtonWidth are checked
 * without drawing a button.
 */
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

#include <cmath>

namespace gui = test_support::gui;
using ombrel::OmbrelGeneralLookAndFeel;
namespace colours = ombrel::colours;

namespace
{
/** A text button inside a parent that holds the general look and feel, as the editor holds it. */
struct ButtonUnderTest : juce::Component
{
    ButtonUnderTest (int width, int height, const juce::String& text)
    {
        // The look and feel goes on the parent, not on the button, so the button picks it up the
        // way it would in the editor.
        setLookAndFeel (&lookAndFeel);
        button.setButtonText (text);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // The on-state colours the dot and toggle cases compare against.
        button.setColour (juce::TextButton::buttonOnColourId, colours::dot_icon_active);
        addAndMakeVisible (button);
        setSize (width, height);
        // The button fills the parent, so a snapshot of the button covers the whole test area.
        button.setBounds (getLocalBounds());
    }

    // Clearing the look and feel first means no component still points at the member when it is
    // destroyed after this body runs.
    ~ButtonUnderTest() override { setLookAndFeel (nullptr); }

    // Properties are stored on the button itself, which is where the look and feel reads them.
    void set (const juce::Identifier& property, const juce::var& value) { button.getProperties().set (property, value); }

    juce::Image snapshot() { return gui::snapshotOf (button); }

    OmbrelGeneralLookAndFeel lookAndFeel;
    juce::TextButton button;
};

/** White text as a tab button's text should look: the book cut at 14 with kerning 0.004, centred
    in the button moved down by one pixel. */
juce::Image referenceTabText (int width, int height, const juce::String& text)
{
    // The final true clears the image to transparent, so only the drawn text carries alpha.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setFont (juce::Font (ombrel::Fonts::book()).withHeight (14.0f).withExtraKerningFactor (0.004f));
    g.setColour (juce::Colours::white);
    // The rectangle starts at y 1, which gives the one-pixel downward shift; the final true lets
    // the text be shortened with an ellipsis if it does not fit.
    g.drawText (text, juce::Rectangle<float> (0.0f, 1.0f, (float) width, (float) height), juce::Justification::centred, true);
    return image;
}

bool isTransparent (const juce::Image& image)
{
    return gui::inkBounds (image).isEmpty();
}
} // namespace

TEST_CASE ("A button without properties draws as a tab: text only, centred, in the book cut", "[gui][lookandfeel]")
{
    ButtonUnderTest tab (111, 28, "DEBLEED");
    const auto image = tab.snapshot();

    CHECK (image.getPixelAt (2, 2).getAlpha() == 0);
    CHECK (image.getPixelAt (108, 25).getAlpha() == 0);
    // Zero differing pixels means the font, size, kerning and offset all match the reference
    // exactly.
    CHECK (gui::countDifferingPixels (image, referenceTabText (111, 28, "DEBLEED")) == 0);

    const auto ink = gui::inkBounds (image);
    REQUIRE_FALSE (ink.isEmpty());
    // The empty space left and right of the ink differs by at most 2 pixels, so the text is
    // centred horizontally.
    CHECK (std::abs (ink.getX() - (111 - ink.getRight())) <= 2);
}

TEST_CASE ("Tab and toggle backgrounds follow Enabled, SelectedTab and Hovered, with the text on top", "[gui][lookandfeel]")
{
    struct Case
    {
        int type;
        bool enabled, selected, hovered;
        juce::Colour background;
    };

    const auto hover = colours::hover_fill;
    // The selected fill is the palette colour forced to full opacity.
    const auto selectedFill = colours::fxBackgroundFill.withAlpha ((juce::uint8) 0xFF);

    // Each row gives the background expected at a corner pixel. For example, type 0 disabled and
    // hovered shows the hover fill alone over nothing, while type 0 enabled, selected and hovered
    // shows the hover fill laid over the opaque selected fill.
    const Case cases[] = {
        { 0, false, false, false, juce::Colours::transparentBlack },
        { 0, true, false, false, colours::slider_fill },
        { 0, false, true, false, selectedFill },
        { 0, true, true, false, selectedFill },
        { 0, false, false, true, hover },
        { 0, true, false, true, colours::slider_fill.overlaidWith (hover) },
        { 0, true, true, true, selectedFill.overlaidWith (hover) },
        { 3, false, false, false, juce::Colours::transparentBlack },
        { 3, true, false, false, colours::slider_fill },
        { 3, true, true, false, colours::slider_fill }, // type 3 has no selected look
        { 3, true, false, true, colours::slider_fill.overlaidWith (hover) },
    };

    // A pixel in the middle of a text stroke: fully white in the plain drawing.
    const auto plainText = referenceTabText (111, 28, "DEBLEED");
    // The search stops at the first fully opaque pixel of the reference text; the origin doubles
    // as the "not found" mark, which the REQUIRE below rejects.
    juce::Point<int> stroke;
    for (int y = 0; y < 28 && stroke.isOrigin(); ++y)
        for (int x = 0; x < 111 && stroke.isOrigin(); ++x)
            if (plainText.getPixelAt (x, y).getAlpha() == 255)
                stroke = { x, y };
    REQUIRE_FALSE (stroke.isOrigin());

    for (const auto& c : cases)
    {
        ButtonUnderTest button (111, 28, "DEBLEED");
        button.set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, c.type);
        button.set (OmbrelGeneralLookAndFeel::sEnabledIdentifier, c.enabled);
        button.set (OmbrelGeneralLookAndFeel::selectedTabIdentifier(), c.selected);
        button.set (OmbrelGeneralLookAndFeel::sHoveredIdentifier, c.hovered);
        const auto image = button.snapshot();

        INFO ("type " << c.type << ", Enabled " << c.enabled << ", SelectedTab " << c.selected << ", Hovered " << c.hovered);
        // (3, 3) is clear of the text, so it shows the background alone.
        CHECK (gui::coloursMatch (image.getPixelAt (3, 3), c.background));
        // In every case the text is drawn over the background and stays pure white.
        CHECK (gui::coloursMatch (image.getPixelAt (stroke.x, stroke.y), juce::Colours::white));
    }
}

TEST_CASE ("The side dot shows the toggle state in a white ring at the right end", "[gui][lookandfeel]")
{
    // At 18 x 28 the dots are centred on (w - h/4 - 2, h/2 + 1) = (9, 15).
    for (const int type : { 1, 3 })
    {
        for (const bool on : { false, true })
        {
            // Type 1 is an 18-pixel-wide dot alone with no text; type 3 is a 112-pixel toggle with
            // text. Both keep the dot 9 pixels in from the right edge, so the centre is width - 9.
            ButtonUnderTest button (type == 1 ? 18 : 112, 28, type == 1 ? "" : "SIDE-CHAIN");
            button.set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, type);
            button.button.setToggleState (on, juce::dontSendNotification);
            const auto image = button.snapshot();
            const auto centreX = button.getWidth() - 9;

            // The centre shows the dot colour laid over white, so the check still holds if the dot
            // colour is translucent.
            const auto expected = juce::Colours::white.overlaidWith (on ? colours::slider_dot_icon_active : colours::slider_dot_icon_idle);
            INFO ("type " << type << (on ? ", on" : ", off"));
            CHECK (gui::coloursMatch (image.getPixelAt (centreX, 15), expected));
            // Two pixels above the centre is still inside the coloured disc.
            CHECK (gui::coloursMatch (image.getPixelAt (centreX, 15 - 2), expected));

            // The ring: white shows just outside the coloured disc, and nothing outside the ring.
            const auto ringBounds = gui::inkBounds (image, 0, { centreX - 5, 15 - 5, 10, 10 });
            // All ink in a 10 x 10 box around the centre lies in the 6 x 6 square from centre - 3.
            CHECK (ringBounds == juce::Rectangle<int> (centreX - 3, 15 - 3, 6, 6));
            CHECK (image.getPixelAt (centreX - 5, 15).getAlpha() == 0);

            // Both circles share the centre: the drawing is symmetric about it (up to the
            // rasteriser's own rounding at the edges).
            for (int d = 1; d <= 3; ++d)
            {
                // Rows 15 - d and 14 + d lie at equal distances either side of the line y = 15 (d
                // = 1 pairs rows 14 and 15), so matching them tests mirror symmetry about the
                // centre; the columns are paired the same way.
                CHECK (gui::coloursMatch (image.getPixelAt (centreX, 15 - d), image.getPixelAt (centreX, 14 + d), 8));
                CHECK (gui::coloursMatch (image.getPixelAt (centreX - d, 15), image.getPixelAt (centreX - 1 + d, 15), 8));
            }
        }
    }
}

TEST_CASE ("A top-bar toggle draws right-aligned text and its dot, dimmed to 40 % inside a disabled parent", "[gui][lookandfeel]")
{
    // 40 wide: 7 margin, a 5 wide dot column at 28...33 (centre 30.5, 10), 4 gap, text up to x 24.
    ButtonUnderTest toggle (40, 20, "EQ");
    toggle.set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, 2);
    // Hovered and Enabled are set, yet the first section expects no background: type 2 draws
    // neither.
    toggle.set (OmbrelGeneralLookAndFeel::sHoveredIdentifier, true);
    toggle.set (OmbrelGeneralLookAndFeel::sEnabledIdentifier, true);
    toggle.button.setToggleState (true, juce::dontSendNotification);

    // Only the second section puts the toggle inside this parent; every other section reruns
    // without it.
    juce::Component disabledParent;
    disabledParent.setSize (40, 20);

    // Columns 0 to 24, which should hold all of the text.
    const auto textArea = juce::Rectangle<int> (0, 0, 25, 20);

    SECTION ("enabled: full colours, no background and no hover overlay")
    {
        const auto image = toggle.snapshot();
        CHECK (gui::coloursMatch (image.getPixelAt (30, 9), colours::dot_icon_active));
        CHECK (image.getPixelAt (2, 2).getAlpha() == 0);
        CHECK (image.getPixelAt (37, 18).getAlpha() == 0);
        // Enabled text reaches full alpha somewhere in its area.
        CHECK (gui::maximumAlpha (image, textArea) == 255);

        const auto textInk = gui::inkBounds (image, 0, textArea);
        CHECK (textInk.getRight() <= 25);
        CHECK (textInk.getRight() >= 21);
        // Columns 25 to 27, the gap before the dot column, stay empty.
        CHECK (gui::inkBounds (image, 0, { 25, 0, 3, 20 }).isEmpty());
    }

    SECTION ("inside a disabled parent every colour keeps 40 % of its alpha")
    {
        disabledParent.addChildComponent (toggle);
        // Disabling the parent makes the toggle disabled through its hierarchy while its Enabled
        // property stays true, so the dimming follows the component's real enablement.
        disabledParent.setEnabled (false);
        const auto image = toggle.snapshot();

        const auto dimmed = [] (juce::Colour c) { return c.withMultipliedAlpha (0.4f); };
        CHECK (gui::coloursMatch (image.getPixelAt (30, 9), dimmed (juce::Colours::white).overlaidWith (dimmed (colours::dot_icon_active)), 3));
        // 40 % of 255 is 102.
        CHECK (std::abs (gui::maximumAlpha (image, textArea) - 102) <= 2);
    }

    SECTION ("off: the inner dot in the idle colour")
    {
        toggle.button.setToggleState (false, juce::dontSendNotification);
        // Off, the inner dot takes the idle fill instead of the active colour.
        CHECK (gui::coloursMatch (toggle.snapshot().getPixelAt (30, 9), colours::dot_icon_fill));
    }
}

TEST_CASE ("A top-bar toggle narrower than its dot column keeps the dot and loses the text", "[gui][lookandfeel]")
{
    // The 7 pixel margin comes off first, the dot column takes what is left (at most 5).
    struct Case
    {
        int width;
        float dotCentre;
    };

    // Width 12 minus the 7 margin leaves 5, a full dot column centred at 2.5; width 10 leaves 3, a
    // narrower column centred at 1.5.
    for (const auto c : { Case { 12, 2.5f }, Case { 10, 1.5f } })
    {
        ButtonUnderTest toggle (c.width, 20, "EQ");
        toggle.set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, 2);
        toggle.button.setToggleState (true, juce::dontSendNotification);
        const auto ink = gui::inkBounds (toggle.snapshot());

        INFO ("width " << c.width);
        CHECK (ink.toFloat().getCentreX() == Approx (c.dotCentre).margin (0.5));
        CHECK (ink.getWidth() <= 6);
        // Ink no bigger than 6 x 6 means only the dot is drawn and the text is gone.
        CHECK (ink.getHeight() <= 6);
    }
}

TEST_CASE ("Button types outside 0 to 3 draw nothing at all", "[gui][lookandfeel]")
{
    for (const int type : { 4, -1, 100 })
    {
        ButtonUnderTest button (111, 28, "DEBLEED");
        // Every property is set and the toggle turned on, so any drawing at all would show in the
        // snapshot.
        button.set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, type);
        button.set (OmbrelGeneralLookAndFeel::sEnabledIdentifier, true);
        button.set (OmbrelGeneralLookAndFeel::selectedTabIdentifier(), true);
        button.set (OmbrelGeneralLookAndFeel::sHoveredIdentifier, true);
        button.button.setToggleState (true, juce::dontSendNotification);

        INFO ("type " << type);
        CHECK (isTransparent (button.snapshot()));
    }
}

TEST_CASE ("The hover overlay and the property readers take absent properties as false", "[gui][lookandfeel]")
{
    juce::Component component;
    component.setSize (10, 10);

    // A bare component has neither property, and both readers report false.
    CHECK_FALSE (OmbrelGeneralLookAndFeel::isEnabled (component));
    CHECK_FALSE (OmbrelGeneralLookAndFeel::isSelected (component));

    // "Enabled" is a drawing property, not the component's enablement.
    component.getProperties().set (OmbrelGeneralLookAndFeel::sEnabledIdentifier, true);
    component.setEnabled (false);
    // The reader still reports true after setEnabled (false).
    CHECK (OmbrelGeneralLookAndFeel::isEnabled (component));

    // A plain string key works, so the reader looks the property up under the name "SelectedTab".
    component.getProperties().set ("SelectedTab", true);
    CHECK (OmbrelGeneralLookAndFeel::isSelected (component));

    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        // With no Hovered property, the overlay draws nothing.
        OmbrelGeneralLookAndFeel::drawHoveredOverlay (g, component);
    }
    CHECK (isTransparent (image));

    component.getProperties().set ("Hovered", true);
    {
        juce::Graphics g (image);
        g.reduceClipRegion (2, 2, 4, 4);
        OmbrelGeneralLookAndFeel::drawHoveredOverlay (g, component);
    }
    // The ink matching the clip exactly shows that the overlay covers at least the 4 x 4 clip
    // region and is cut off by it.
    CHECK (gui::inkBounds (image) == juce::Rectangle<int> (2, 2, 4, 4));
    CHECK (gui::coloursMatch (image.getPixelAt (3, 3), colours::hover_fill));
}

TEST_CASE ("getTopButtonWidth is the text width in the button's cut at 11, rounded up, plus 19", "[gui][lookandfeel]")
{
    juce::TextButton button;
    // With no text, the width is the 19 pixels of padding alone.
    CHECK (OmbrelGeneralLookAndFeel::getTopButtonWidth (button) == 19);

    const auto widthIn = [] (const juce::Font& cut, const juce::String& text)
    {
        // The expected width is the float string width at height 11 with kerning 0.02, rounded up,
        // plus 19.
        return (int) std::ceil (juce::Font (cut).withHeight (11.0f).withExtraKerningFactor (0.02f).getStringWidthFloat (text)) + 19;
    };

    button.setButtonText ("PEAK");
    // Without a FontType property, the width is measured in the book cut.
    CHECK (OmbrelGeneralLookAndFeel::getTopButtonWidth (button) == widthIn (ombrel::Fonts::book(), "PEAK"));

    // FontType 0 selects the small cut.
    button.getProperties().set ("FontType", 0);
    button.setButtonText ("LO SHELF");
    CHECK (OmbrelGeneralLookAndFeel::getTopButtonWidth (button) == widthIn (ombrel::Fonts::small(), "LO SHELF"));
    // Guards the previous check: if the two cuts measured the same, it would not tell them apart.
    CHECK (widthIn (ombrel::Fonts::small(), "LO SHELF") != widthIn (ombrel::Fonts::book(), "LO SHELF"));
}
