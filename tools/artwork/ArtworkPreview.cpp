#include "artwork/ArtworkPreview.h"

#include "artwork/EditorRegions.h"
#include "artwork/StandInControls.h"
#include "gui/Palette.h"

namespace artwork
{
namespace
{
    std::unique_ptr<juce::Drawable> loadIcon (const juce::File& folder, const char* name)
    {
        // `parseXML` yields null for a missing or malformed file, so that icon comes back empty
        // instead of throwing.
        if (auto xml = juce::parseXML (folder.getChildFile (name)))
            return juce::Drawable::createFromSVG (*xml);

        return {};
    }

    // A copy of `icon` with one colour replaced, as the editor makes its button images.
    std::unique_ptr<juce::Drawable> recoloured (const juce::Drawable* icon, juce::Colour from, juce::Colour to)
    {
        // A missing icon passes through as null, and `paintIcons` then skips it.
        if (icon == nullptr)
            return {};

        auto copy = icon->createCopy();
        // Only pixels of exactly `from` change. For the off state `from` equals `to`, so the
        // result is a plain copy.
        copy->replaceColour (from, to);
        return copy;
    }

    struct ButtonImages
    {
        std::unique_ptr<juce::Drawable> flip, listen, sync;
    };

    // Sync's colour depends only on on versus off, so it is made once before the switch. Hovering
    // changes flip and listen only. An `IconState` outside the four cases reaches the final return
    // and gives all three images null.
    ButtonImages imagesFor (const IconSet& icons, IconState state)
    {
        namespace c = ombrel::colours;
        const auto black = juce::Colours::black;
        const auto syncOn = state == IconState::on || state == IconState::onHovered;
        auto sync = recoloured (icons.sync.get(), c::sync_icon_on_old, syncOn ? c::syncIconOn : c::syncIconOff);

        switch (state)
        {
            case IconState::off:
                return { recoloured (icons.flip.get(), c::flipIconOff, c::flipIconOff),
                         recoloured (icons.listen.get(), c::soloIconOff, c::soloIconOff), std::move (sync) };
            case IconState::offHovered:
                return { recoloured (icons.flip.get(), c::flipIconOff, c::flip_icon_hover),
                         recoloured (icons.listen.get(), c::soloIconOff, c::solo_icon_hover), std::move (sync) };
            case IconState::on:
                // The on states use their own SVGs, whose drawn colour is black, so black is what
                // gets replaced.
                return { recoloured (icons.flipOn.get(), black, c::flip_icon_on),
                         recoloured (icons.listenOn.get(), black, c::solo_icon_on), std::move (sync) };
            case IconState::onHovered:
                return { recoloured (icons.flipOn.get(), black, c::flip_icon_hover_on),
                         recoloured (icons.listenOn.get(), black, c::solo_icon_hover_on), std::move (sync) };
        }

        return {};
    }

    // The editor fills its area and draws the artwork fitted and centred (a third of its size).
    void paintBackgroundAsEditor (juce::Graphics& g, const juce::Image& background)
    {
        const auto w = (float) regions::naturalWidth;
        const auto h = (float) regions::naturalHeight;
        g.fillAll (juce::Colour (0xffe8e9eb));

        const auto iw = (float) background.getWidth();
        const auto ih = (float) background.getHeight();
        // The smaller ratio fits the whole image in the area, centred on the axis with room to
        // spare. For example, a 900x600 image in a 450x400 area gives s = min (0.5, 0.667) = 0.5.
        // It draws 450x300 with a y offset of (400 - 300) / 2 = 50.
        const auto s = juce::jmin (w / iw, h / ih);
        g.drawImageTransformed (background, juce::AffineTransform::scale (s).translated ((w - iw * s) * 0.5f, (h - ih * s) * 0.5f));
    }

    // Fitted-image buttons draw inside their edge indent, centred; the sync switch unscaled at its origin.
    void paintIcons (juce::Graphics& g, const ButtonImages& images)
    {
        const auto indent = (float) regions::iconEdgeIndent;

        if (images.flip != nullptr)
            images.flip->drawWithin (g, regions::flipButton.toFloat().reduced (indent), juce::RectanglePlacement::centred, 1.0f);

        if (images.listen != nullptr)
            images.listen->drawWithin (g, regions::listenButton.toFloat().reduced (indent), juce::RectanglePlacement::centred, 1.0f);

        if (images.sync != nullptr)
        {
            // The sync switch's origin is held relative to the panel, so the panel's position is
            // added to reach editor coordinates.
            const auto origin = regions::syncSwitchOrigin + regions::panel.getPosition();
            images.sync->drawAt (g, (float) origin.x, (float) origin.y, 1.0f);
        }
    }

    juce::Image renderScaled (int scale, const std::function<void (juce::Graphics&)>& paint)
    {
        // The image is the natural size times `scale` and starts cleared. The transform lets
        // `paint` draw in natural coordinates.
        juce::Image image (juce::Image::RGB, regions::naturalWidth * scale, regions::naturalHeight * scale, true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        paint (g);
        return image;
    }
} // namespace

IconSet IconSet::load (const juce::File& folder)
{
    // The braces fill the members in declaration order: flip, flipOn, listen, listenOn, sync.
    return { loadIcon (folder, "flip.svg"), loadIcon (folder, "flip_on.svg"), loadIcon (folder, "listen.svg"),
             loadIcon (folder, "listen_on.svg"), loadIcon (folder, "sync.svg") };
}

juce::Image renderPreview (const juce::Image& background, const IconSet& icons, int scale, IconState state)
{
    // The recoloured images are built before rendering, and the lambda captures them by reference.
    // They live until `renderScaled` returns.
    const auto images = imagesFor (icons, state);
    return renderScaled (scale, [&] (juce::Graphics& g)
    {
        paintBackgroundAsEditor (g, background);
        paintIcons (g, images);
    });
}

juce::Image renderLayoutOverlay (const juce::Image& background, const IconSet& icons, int scale)
{
    const auto images = imagesFor (icons, IconState::off);
    return renderScaled (scale, [&] (juce::Graphics& g)
    {
        paintBackgroundAsEditor (g, background);
        paintIcons (g, images);

        // Half-pixel lines at 80% opacity keep the artwork visible under the outlines.
        const auto outline = [&g] (juce::Rectangle<int> r, juce::Colour colour)
        {
            g.setColour (colour.withAlpha (0.8f));
            g.drawRect (r.toFloat(), 0.5f);
        };

        const auto cyan = juce::Colour (0xff2ec4b6);
        const auto yellow = juce::Colour (0xffffbd00);
        outline (regions::inputBar, cyan);
        outline (regions::outputBar, cyan);
        outline (regions::faderPair, yellow);
        // The top bar's outline is trimmed by 3 on the left and 1 on the right.
        outline (regions::topBar.withTrimmedLeft (3).withTrimmedRight (1), cyan);
        outline (regions::display, cyan);
        outline (regions::equaliserGraph, yellow);
        outline (regions::flipButton, yellow);
        outline (regions::listenButton, yellow);

        for (const auto& tab : regions::tabs)
            outline (tab, cyan);

        outline (regions::panel, cyan);
        outline (regions::presetBar, cyan);
        outline (regions::presetPreviousNext, yellow);
        outline (regions::presetLoadSave, yellow);

        // The gate panel's dials at their places (rows at 17 and 83).
        for (auto group : regions::gateDialGroups)
            for (int x = group.getX(); x < group.getRight(); x += regions::dialWidth)
                outline ({ x, group.getY() + regions::panel.getY(), regions::dialWidth, regions::dialHeight }, yellow);
    });
}

juce::Image renderWithStandIns (const juce::Image& background, const IconSet& icons, int scale)
{
    const auto images = imagesFor (icons, IconState::off);
    return renderScaled (scale, [&] (juce::Graphics& g)
    {
        paintBackgroundAsEditor (g, background);
        paintStandInControls (g);
        paintIcons (g, images);
    });
}

juce::Image renderIconSheet (const juce::Image& background, const IconSet& icons)
{
    constexpr int zoom = 6;
    const juce::Rectangle<int> buttonsCrop { 392, 40, 58, 28 };
    const juce::Rectangle<int> syncCrop { 300, 328, 32, 24 };
    const IconState states[] = { IconState::off, IconState::offHovered, IconState::on, IconState::onHovered };

    // With zoom 6 a cell is (58 + 32 + 4) * 6 = 564 wide and 28 * 6 = 168 tall, making the sheet
    // 564x672.
    const auto cellWidth = (buttonsCrop.getWidth() + syncCrop.getWidth() + 4) * zoom;
    const auto cellHeight = buttonsCrop.getHeight() * zoom;
    juce::Image sheet (juce::Image::RGB, cellWidth, cellHeight * 4, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    for (int row = 0; row < 4; ++row)
    {
        // Each row renders a full preview at zoom 6, in the order of `states`, and keeps only two
        // crops of it.
        const auto preview = renderPreview (background, icons, zoom, states[row]);
        const auto y = row * cellHeight;
        // The crop rectangles are in natural coordinates and are multiplied by the zoom. Source
        // and destination sizes match, so each crop is copied one to one.
        g.drawImage (preview.getClippedImage (buttonsCrop * zoom), 0, y, buttonsCrop.getWidth() * zoom, cellHeight,
                     0, 0, buttonsCrop.getWidth() * zoom, cellHeight);
        // The sync crop starts 4 zoomed pixels right of the buttons, at x 372. It is 144 tall, so
        // the lowest 24 rows of each cell stay as the cleared sheet.
        g.drawImage (preview.getClippedImage (syncCrop * zoom), (buttonsCrop.getWidth() + 4) * zoom, y,
                     syncCrop.getWidth() * zoom, syncCrop.getHeight() * zoom,
                     0, 0, syncCrop.getWidth() * zoom, syncCrop.getHeight() * zoom);
    }

    return sheet;
}
} // namespace artwork
