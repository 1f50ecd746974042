#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace ombrel::gui
{
/** The four pictures of an icon toggle (off, on, each plain and hovered), made from two icons by
    replacing the colour each is drawn in: the off icon in its own colour, the on icon in black. */
struct IconToggleImages
{
    struct Colours
    {
        juce::Colour drawnOff;  ///< the colour the off icon is drawn in; shown as it is
        juce::Colour offHovered;
        juce::Colour on;        ///< replaces black in the on icon
        juce::Colour onHovered;
    };

    IconToggleImages (const void* offSvg, size_t offSvgSize, const void* onSvg, size_t onSvgSize, const Colours& colours);

    /** Gives the button the pictures (no pressed or disabled ones), the fitted style's 7-pixel
        indent, a transparent background while on, toggling on click, and keeps it in front of
        its siblings. */
    void applyTo (juce::DrawableButton& button) const;

    std::unique_ptr<juce::Drawable> off, on, offHovered, onHovered;
};
} // namespace ombrel::gui
