/*
 * Makes the four pictures of an icon toggle from two SVG blobs by copying an icon and replacing
 * one colour in the copy. It then installs them on a DrawableButton along with the toggle styling.
 * A blob that fails to parse is replaced by an empty drawable, so later steps always have an
 * object to copy.
 */
#include "gui/IconToggleImages.h"

namespace ombrel::gui
{
namespace
{
std::unique_ptr<juce::Drawable> drawableFrom (const void* svg, size_t size)
{
    auto drawable = juce::Drawable::createFromImageData (svg, size);
    // Debug builds stop here on unparsable data; release builds go on with an empty picture.
    jassert (drawable != nullptr);
    return drawable != nullptr ? std::move (drawable) : std::make_unique<juce::DrawableComposite>();
}

std::unique_ptr<juce::Drawable> recoloured (const juce::Drawable& source, juce::Colour from, juce::Colour to)
{
    auto copy = source.createCopy();
    copy->replaceColour (from, to);
    return copy;
}
} // namespace

IconToggleImages::IconToggleImages (const void* offSvg, size_t offSvgSize, const void* onSvg, size_t onSvgSize, const Colours& colours)
{
    const auto offIcon = drawableFrom (offSvg, offSvgSize);
    const auto onIcon = drawableFrom (onSvg, onSvgSize);

    // The plain off picture is the parsed icon as drawn, while its hovered form swaps drawnOff for
    // offHovered.
    off = offIcon->createCopy();
    offHovered = recoloured (*offIcon, colours.drawnOff, colours.offHovered);
    // Both on pictures start from the on icon and replace its black with the on or hovered-on
    // colour.
    on = recoloured (*onIcon, juce::Colours::black, colours.on);
    onHovered = recoloured (*onIcon, juce::Colours::black, colours.onHovered);
}

void IconToggleImages::applyTo (juce::DrawableButton& button) const
{
    button.setImages (off.get(), offHovered.get(), nullptr, nullptr, on.get(), onHovered.get(), nullptr, nullptr);
    button.setClickingTogglesState (true);
    button.setAlwaysOnTop (true);
    button.setEdgeIndent (7);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00000000));
}
} // namespace ombrel::gui
