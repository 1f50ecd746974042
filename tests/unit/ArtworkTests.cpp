#include "SorvantaBinaryData.h"
#include "gui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <catch2/catch.hpp>

#include <set>

namespace
{
juce::Image embeddedBackground()
{
    return juce::ImageFileFormat::loadFrom (SorvantaBinaryData::background_png, (size_t) SorvantaBinaryData::background_pngSize);
}

std::unique_ptr<juce::Drawable> parseIcon (const char* data, int size)
{
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

// Every colour the icon paints with, fills and strokes, over all its shapes.
void collectColours (const juce::Drawable& drawable, std::set<juce::uint32>& colours)
{
    if (auto* shape = dynamic_cast<const juce::DrawableShape*> (&drawable))
    {
        if (shape->getFill().isColour() && ! shape->getFill().colour.isTransparent())
            colours.insert (shape->getFill().colour.getARGB());
        else if (! shape->getFill().isInvisible())
            colours.insert (0); // a gradient or image fill: no replacement reaches it

        if (shape->getStrokeType().getStrokeThickness() > 0.0f && ! shape->getStrokeFill().isInvisible())
            colours.insert (shape->getStrokeFill().isColour() ? shape->getStrokeFill().colour.getARGB() : 0u);
    }

    for (auto* child : drawable.getChildren())
        if (auto* d = dynamic_cast<const juce::Drawable*> (child))
            collectColours (*d, colours);
}

std::set<juce::uint32> coloursOf (const juce::Drawable& drawable)
{
    std::set<juce::uint32> colours;
    collectColours (drawable, colours);
    return colours;
}

struct Icon
{
    const char* name;
    const char* data;
    int size;
    juce::Colour drawnIn;  // the colour the editor replaces
    juce::Colour replacement;
};

// The off icons are drawn in the colour the editor shows and swaps on hover; the on icons in black,
// which the editor swaps for its on colours; the sync icon in the colour it swaps at load.
const Icon icons[] = {
    { "flip", SorvantaBinaryData::flip_svg, SorvantaBinaryData::flip_svgSize, ombrel::colours::flipIconOff, ombrel::colours::flip_icon_hover },
    { "flip on", SorvantaBinaryData::flip_on_svg, SorvantaBinaryData::flip_on_svgSize, juce::Colours::black, ombrel::colours::flip_icon_on },
    { "listen", SorvantaBinaryData::listen_svg, SorvantaBinaryData::listen_svgSize, ombrel::colours::soloIconOff, ombrel::colours::solo_icon_hover },
    { "listen on", SorvantaBinaryData::listen_on_svg, SorvantaBinaryData::listen_on_svgSize, juce::Colours::black, ombrel::colours::solo_icon_on },
    { "sync", SorvantaBinaryData::sync_svg, SorvantaBinaryData::sync_svgSize, ombrel::colours::sync_icon_on_old, ombrel::colours::syncIconOff },
};

// What the editor shows at its natural size: the middle pixel of each 3 x 3 block.
juce::Colour naturalPixel (const juce::Image& background, int x, int y)
{
    return background.getPixelAt (3 * x + 1, 3 * y + 1);
}
} // namespace

TEST_CASE ("The embedded background is opaque and three times the editor's natural size", "[artwork]")
{
    const auto background = embeddedBackground();
    REQUIRE (background.isValid());
    CHECK (background.getWidth() == 1350);
    CHECK (background.getHeight() == 1290);

    // The editor fills light grey under the artwork; no pixel may let it show through.
    const juce::Image::BitmapData pixels (background, juce::Image::BitmapData::readOnly);
    int seeThrough = 0;

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0xff)
                ++seeThrough;

    CHECK (seeThrough == 0);
}

TEST_CASE ("The background's frames fall on the edges of the layout", "[artwork]")
{
    const auto background = embeddedBackground();
    REQUIRE (background.getWidth() == 1350);

    // Each seam is darker than the regions on both sides of it (natural pixels).
    struct Seam { const char* between; int x, y, dx, dy; };
    const Seam seams[] = {
        { "SIDE-CHAIN and CURVE", 112, 235, 1, 0 },
        { "CURVE and Dynamics", 225, 235, 1, 0 },
        { "Dynamics and DEBLEED", 337, 235, 1, 0 },
        { "node graph and tab row", 200, 220, 0, 1 },
        { "tab row and panel", 200, 249, 0, 1 },
        { "meter column and node graph", 83, 150, 1, 0 },
    };

    for (const auto& seam : seams)
    {
        INFO (seam.between);
        const auto at = naturalPixel (background, seam.x, seam.y).getBrightness();
        CHECK (at < naturalPixel (background, seam.x - seam.dx, seam.y - seam.dy).getBrightness());
        CHECK (at < naturalPixel (background, seam.x + seam.dx, seam.y + seam.dy).getBrightness());
    }
}

TEST_CASE ("Each icon is drawn in exactly the colour the editor replaces", "[artwork]")
{
    for (const auto& icon : icons)
    {
        INFO (icon.name);
        auto drawable = parseIcon (icon.data, icon.size);
        REQUIRE (drawable != nullptr);
        CHECK (! drawable->getDrawableBounds().isEmpty());
        CHECK (coloursOf (*drawable) == std::set<juce::uint32> { icon.drawnIn.getARGB() });

        // The replacement reaches every shape, so no part keeps the old colour in another state.
        CHECK (drawable->replaceColour (icon.drawnIn, icon.replacement));
        CHECK (coloursOf (*drawable) == std::set<juce::uint32> { icon.replacement.getARGB() });
    }
}

TEST_CASE ("Icons keep their size and place between states", "[artwork]")
{
    SECTION ("on and off images of a button cover the same area, so the icon does not jump")
    {
        auto flip = parseIcon (SorvantaBinaryData::flip_svg, SorvantaBinaryData::flip_svgSize);
        auto flipOn = parseIcon (SorvantaBinaryData::flip_on_svg, SorvantaBinaryData::flip_on_svgSize);
        auto listen = parseIcon (SorvantaBinaryData::listen_svg, SorvantaBinaryData::listen_svgSize);
        auto listenOn = parseIcon (SorvantaBinaryData::listen_on_svg, SorvantaBinaryData::listen_on_svgSize);
        REQUIRE ((flip && flipOn && listen && listenOn));
        CHECK (flip->getDrawableBounds() == flipOn->getDrawableBounds());
        CHECK (listen->getDrawableBounds() == listenOn->getDrawableBounds());
    }

    SECTION ("the sync icon, drawn unscaled at its switch's origin, fits its 12 x 10.938 units")
    {
        auto sync = parseIcon (SorvantaBinaryData::sync_svg, SorvantaBinaryData::sync_svgSize);
        REQUIRE (sync != nullptr);
        const auto bounds = sync->getDrawableBounds();
        const juce::Rectangle<float> iconArea { 0.0f, 0.0f, 12.0f, 10.938f };
        INFO (bounds.toString());
        CHECK (iconArea.expanded (0.01f).contains (bounds));
        CHECK (bounds.getWidth() > 9.0f);
        CHECK (bounds.getHeight() > 9.0f);
    }
}
