/*
 * Provides icon buttons and a name label for a preset bar. Each button builds two copies of every
 * icon from compiled-in SVG data and recolours black in one copy for the normal state and in the
 * other for hover. It paints the copy chosen by its hovered flag, which mouseEnter and mouseExit
 * keep current, and runs onClick as soon as it is pressed. The label paints the preset name and
 * lets every click pass through to what lies beneath it.
 */
#include "gui/controls/OmbrelPresetControls.h"

#include "SorvantaBinaryData.h"
#include "gui/Palette.h"

#include <cmath>

namespace
{
// If the SVG fails to parse, an empty composite is returned instead of null, so paint can draw any
// slot without a check.
std::unique_ptr<juce::Drawable> iconFrom (const char* svg, int size)
{
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (svg, size)))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
            return drawable;

    // The artwork is compiled in; a broken document is a build fault.
    jassertfalse;
    return std::make_unique<juce::DrawableComposite>();
}

// The order must follow the Type enum (previous, next, load, save), because paint indexes the
// array by type.
std::array<std::unique_ptr<juce::Drawable>, OmbrelPresetButton::numTypes> createIconSet()
{
    using namespace SorvantaBinaryData;
    // The same chevron serves both directions: painting turns it.
    return { iconFrom (preset_chevron_svg, preset_chevron_svgSize),
             iconFrom (preset_chevron_svg, preset_chevron_svgSize),
             iconFrom (preset_folder_svg, preset_folder_svgSize),
             iconFrom (preset_tray_svg, preset_tray_svgSize) };
}
} // namespace

// Two separate sets are needed because replaceColour changes a drawable in place, so one set
// cannot hold both colours.
OmbrelPresetButton::OmbrelPresetButton()
    : normalIcons (createIconSet()),
      hoverIcons (createIconSet())
{
}

// Only black is replaced. After the first call no black remains, so a later call leaves the icons
// unchanged.
void OmbrelPresetButton::setIconColours (juce::Colour normal, juce::Colour hover)
{
    for (auto& icon : normalIcons)
        icon->replaceColour (juce::Colours::black, normal);
    for (auto& icon : hoverIcons)
        icon->replaceColour (juce::Colours::black, hover);
}

void OmbrelPresetButton::paint (juce::Graphics& g)
{
    // Guards the array index below; an out-of-range type draws nothing.
    if (! juce::isPositiveAndBelow (type, numTypes))
        return;

    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto& icon = (hovered ? hoverIcons : normalIcons)[(size_t) type];

    // The chevron points down as drawn; previous turns it to the left, next to the right.
    const auto drawChevron = [&] (float angle)
    {
        // The saved state removes the rotation again once the chevron is drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, centre.x, centre.y));
        icon->drawWithin (g, { centre.x - 4.5f, centre.y - 4.5f, 9.0f, 9.0f }, juce::RectanglePlacement::centred, 1.0f);
    };

    switch (type)
    {
        case previous: drawChevron (juce::MathConstants<float>::halfPi); break;
        case next:     drawChevron (-juce::MathConstants<float>::halfPi); break;
        // The load and save icons are drawn unrotated in 12-pixel boxes, each nudged by half a
        // pixel around the centre.
        case load:     icon->drawWithin (g, { centre.x - 6.5f, centre.y - 6.0f, 12.0f, 12.0f }, juce::RectanglePlacement::centred, 1.0f); break;
        case save:     icon->drawWithin (g, { centre.x - 6.0f, centre.y - 5.5f, 12.0f, 12.0f }, juce::RectanglePlacement::centred, 1.0f); break;
        default:       break;
    }
}

void OmbrelPresetButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void OmbrelPresetButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void OmbrelPresetButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

//==============================================================================
OmbrelPresetLabel::OmbrelPresetLabel()
{
    setInterceptsMouseClicks (false, false);
}

void OmbrelPresetLabel::paint (juce::Graphics& g)
{
    g.setColour (ombrel::colours::preset_text);
    g.setFont (font);
    // The top 2 pixels are skipped, and the height is clamped at 0 for very short labels. The
    // final true shortens overlong names with an ellipsis.
    g.drawText (text, juce::Rectangle<int> (0, 2, getWidth(), std::max (getHeight() - 2, 0)), juce::Justification::centred, true);
}

// There are no children to place.
void OmbrelPresetLabel::resized()
{
}
