/*
 * Paints every text button in one of four styles, chosen from the button's own property set, so
 * the look and feel holds no state per button. drawButtonText dispatches on "ButtonType" and
 * layers fills, the hover overlay, text and an on/off dot. drawButtonBackground stays empty, so
 * each button is drawn in one place. The static helpers read "Enabled", "SelectedTab", "Hovered"
 * and "FontType", each with a default when absent. getTopButtonWidth measures with the same
 * constants that drawTopBarToggle lays out with, so a button sized by it fits its text and its
 * dot.
 */
#include "gui/OmbrelGeneralLookAndFeel.h"

#include "core/Config.h"
#include "gui/Palette.h"

#include <cmath>

namespace ombrel
{
namespace
{
    // The dot column of a top-bar toggle, measured from its right edge: a margin, the dot, a gap
    // before the text. getTopButtonWidth adds 3 spare pixels to these.
    constexpr float topButtonRightMargin = 7.0f;
    constexpr float topButtonDotColumn = 5.0f;
    constexpr float topButtonTextGap = 4.0f;
    constexpr int topButtonSpare = 3;

    // Alpha factor of a top-bar toggle that is disabled, itself or through a parent.
    constexpr float disabledTopButtonAlpha = 0.4f;
} // namespace

// Property names that the buttons' owners write and this class reads at paint time.
const juce::Identifier OmbrelGeneralLookAndFeel::sButtonTypeIdentifier { "ButtonType" };
const juce::Identifier OmbrelGeneralLookAndFeel::sEnabledIdentifier { "Enabled" };
const juce::Identifier OmbrelGeneralLookAndFeel::sHoveredIdentifier { "Hovered" };
const juce::Identifier OmbrelGeneralLookAndFeel::sFontIdentifier { "FontType" };

const juce::Identifier& OmbrelGeneralLookAndFeel::selectedTabIdentifier()
{
    // Built on first use: the catalogue's name lives in another file, whose static
    // initialisation may come later.
    static const juce::Identifier identifier { config::non_audio_parameters::sSelectedTab.key };
    return identifier;
}

void OmbrelGeneralLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void OmbrelGeneralLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // An absent property falls back to tabButton; a value outside the enum reaches default and
    // draws nothing.
    const int type = button.getProperties().getWithDefault (sButtonTypeIdentifier, (int) tabButton);

    switch (type)
    {
        case tabButton:
            if (isEnabled (button))
                g.fillAll (colours::slider_fill);
            // Painted over the enabled fill and forced opaque with alpha 0xFF, so a selected tab
            // shows only the panel background colour.
            if (isSelected (button))
                g.fillAll (colours::fxBackgroundFill.withAlpha ((juce::uint8) 0xFF));
            // The overlay comes after the fills and before the text, so hovering tints the
            // background but not the caption.
            drawHoveredOverlay (g, button);
            drawTabText (g, button);
            break;

        case sideDot:
            drawHoveredOverlay (g, button);
            drawSideDot (g, button);
            break;

        // No fill and no hover overlay: this style is text and dot only.
        case topBarToggle:
            drawTopBarToggle (g, button);
            break;

        case toggleWithDot:
            if (isEnabled (button))
                g.fillAll (colours::slider_fill);
            drawHoveredOverlay (g, button);
            drawTabText (g, button);
            drawSideDot (g, button);
            break;

        default:
            break;
    }
}

void OmbrelGeneralLookAndFeel::drawTabText (juce::Graphics& g, juce::TextButton& button)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    g.setFont (juce::Font (Fonts::book()).withExtraKerningFactor (0.004f).withHeight (14.0f));
    g.setColour (button.findColour (juce::TextButton::textColourOnId));
    // The text box starts 1 pixel down, which lowers the centred caption by a pixel; text too wide
    // for the box ends in an ellipsis.
    g.drawText (button.getButtonText(), juce::Rectangle<float> (0.0f, 1.0f, w, h), juce::Justification::centred, true);
}

void OmbrelGeneralLookAndFeel::drawSideDot (juce::Graphics& g, juce::Button& button)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    // The dot sits a quarter of the height in from the right edge: for a button 24 pixels high, 6
    // pixels in, at half height.
    const auto cx = w - 0.25f * h;
    const auto cy = 0.5f * h;

    // Two concentric circles: the white one shows as a half-pixel ring around the state colour.
    g.setColour (juce::Colours::white);
    // Both circles are centred at (cx - 2, cy + 1). The outer one spans cx - 5 to cx + 1, and the
    // inner one cx - 4.5 to cx + 0.5.
    g.fillEllipse (cx - 5.0f, cy - 2.0f, 6.0f, 6.0f);
    g.setColour (button.getToggleState() ? colours::slider_dot_icon_active : colours::slider_dot_icon_idle);
    g.fillEllipse (cx - 4.5f, cy - 1.5f, 5.0f, 5.0f);
}

void OmbrelGeneralLookAndFeel::drawTopBarToggle (juce::Graphics& g, juce::TextButton& button)
{
    // juce::Component::isEnabled is false for a button inside a disabled parent too.
    const auto alpha = button.isEnabled() ? 1.0f : disabledTopButtonAlpha;
    const auto h = (float) button.getHeight();

    // Columns are taken off from right to left. For a button 60 wide: margin 53 to 60, dot column
    // 48 to 53, gap 44 to 48, text 0 to 44.
    auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) button.getWidth(), h);
    area.removeFromRight (topButtonRightMargin);
    const auto dotColumn = area.removeFromRight (topButtonDotColumn);
    area.removeFromRight (topButtonTextGap);

    g.setFont (getTopButtonFont (button));
    g.setColour (button.findColour (juce::TextButton::textColourOnId).withMultipliedAlpha (alpha));
    // centredRight sets the text against the gap, next to the dot.
    g.drawText (button.getButtonText(), area, juce::Justification::centredRight, true);

    const auto cx = dotColumn.getCentreX();
    const auto cy = 0.5f * h;
    const auto dotColour = button.getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId)
                                                   : colours::dot_icon_fill;

    g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
    // A white disc 5 wide under a 4-wide state disc on the same centre leaves a half-pixel white
    // ring; when disabled, both fade by the same alpha.
    g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);
    g.setColour (dotColour.withMultipliedAlpha (alpha));
    g.fillEllipse (cx - 2.0f, cy - 2.0f, 4.0f, 4.0f);
}

bool OmbrelGeneralLookAndFeel::isEnabled (juce::Component& component)
{
    // Reads only the property, so parents and setEnabled have no effect on it.
    return component.getProperties().getWithDefault (sEnabledIdentifier, false);
}

bool OmbrelGeneralLookAndFeel::isSelected (juce::Component& component)
{
    return component.getProperties().getWithDefault (selectedTabIdentifier(), false);
}

void OmbrelGeneralLookAndFeel::drawHoveredOverlay (juce::Graphics& g, juce::Component& component)
{
    if (component.getProperties().getWithDefault (sHoveredIdentifier, false))
        g.fillAll (colours::hover_fill);
}

juce::Font OmbrelGeneralLookAndFeel::getTopButtonFont (juce::Component& component)
{
    // Index 3 when the property is absent; the same font is used for measuring and for drawing.
    const int index = component.getProperties().getWithDefault (sFontIdentifier, 3);
    return juce::Font (Fonts::fromIndex (index)).withHeight (11.0f).withExtraKerningFactor (0.02f);
}

int OmbrelGeneralLookAndFeel::getTopButtonWidth (juce::Button& button)
{
    const auto textWidth = getTopButtonFont (button).getStringWidthFloat (button.getButtonText());
    // Example: text 40.3 pixels wide gives ceil 41 + (7 + 5 + 4) + 3 = 60.
    return (int) std::ceil (textWidth) + (int) (topButtonRightMargin + topButtonDotColumn + topButtonTextGap) + topButtonSpare;
}
} // namespace ombrel
