/*
 * Paints the editor's background artwork at the stored scale as two layers, both drawn in natural
 * coordinates through a scale transform. The crisp layer (RGB) fills the base, then the header,
 * meter column, node graph frame, tab row, gate panel and preset bar, in that order, so later
 * areas overwrite earlier ones. The soft layer (ARGB, transparent where unpainted) holds the
 * wordmark, scale numbers, frequency labels and preset well. It is blurred with a 3x3 box filter
 * and then composited over the crisp layer. Positions come from the shared `regions` layout, so
 * the artwork lines up with the components the editor draws on top.
 */
#include "artwork/BackgroundArtwork.h"

#include "artwork/EditorRegions.h"
#include "gui/Palette.h"

#include <cmath>
#include <functional>
#include <vector>

namespace artwork
{
namespace
{
    using juce::Colour;
    using juce::Rectangle;

    // The background's own tones; the components draw with the palette on top of them.
    namespace tone
    {
        const Colour base { 0xff140f19 };
        const Colour seam { 0xff09060c };
        const Colour headerTop { 0xff221a2b };
        const Colour headerBottom { 0xff19131f };
        const Colour rail { 0xff18121d };
        const Colour meterWell { 0xff0c0911 };
        const Colour clipWell { 0xff1d1018 };
        const Colour scale { 0xff7a6c84 };
        const Colour topBar { 0xff1f1829 };
        const Colour displayTop { 0xff140f1c };
        const Colour displayBottom { 0xff0e0a14 };
        const Colour gridLabel { 0xff5e5168 };
        const Colour tabTop { 0xff292035 };
        const Colour tabBottom { 0xff201929 };
        const Colour panelTop { 0xff1d1726 };
        const Colour panelBottom { 0xff17121e };
        const Colour plate { 0xff231c2d };
        const Colour presetBar { 0xff120e17 };
        const Colour presetWell { 0xff0a070e };
        const Colour presetWellEdge { 0xff2a2137 };
        const Colour wordmark { 0xfff4e8ef };
        const Colour maker { 0xff9a8596 };
        // These three are translucent white, so they lighten whatever tone lies beneath them.
        const Colour highlight = juce::Colours::white.withAlpha (0.05f);
        const Colour gridMinor = juce::Colours::white.withAlpha (0.03f);
        const Colour gridMajor = juce::Colours::white.withAlpha (0.065f);
    } // namespace tone

    // The rendered image size is the natural size times `regions::storedScale`.
    constexpr int storedWidth = regions::naturalWidth * regions::storedScale;
    constexpr int storedHeight = regions::naturalHeight * regions::storedScale;

    void fillVertical (juce::Graphics& g, Rectangle<int> area, Colour top, Colour bottom)
    {
        const auto r = area.toFloat();
        // Both gradient points have x 0, so the colour varies only from the area's top edge to its
        // bottom edge.
        g.setGradientFill ({ top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false });
        g.fillRect (area);
    }

    void fillRow (juce::Graphics& g, int y, int x0, int x1, Colour colour)
    {
        g.setColour (colour);
        // A row is one natural pixel tall, storedScale pixels in the image, and `x1` is exclusive.
        g.fillRect (x0, y, x1 - x0, 1);
    }

    void fillColumn (juce::Graphics& g, int x, int y0, int y1, Colour colour)
    {
        g.setColour (colour);
        g.fillRect (x, y0, 1, y1 - y0);
    }

    // Level of the meter, in dB, drawn at this natural y (the meter spans -72 to 0 dB over 162
    // pixels from y 75, clipped at the bottom of its 174-pixel box).
    int meterY (int decibelsBelowZero)
    {
        // Integer arithmetic: step 12 gives 12 * 162 / 72 = 27 and step 60 gives 135 pixels below
        // the clip box. Step 0 falls just below it.
        return regions::meter.getY() + regions::clipBoxHeight + decibelsBelowZero * 162 / 72;
    }

    // The gate view's level scale: +6 dB at the top of the display, -72 dB at its bottom.
    int gateLevelY (int decibels)
    {
        const auto& d = regions::display;
        // The scale spans 6 - (-72) = 78 dB. With a 156-pixel display, 0 dB lands 12 pixels down
        // and -60 dB lands 132 pixels down.
        return d.getY() + juce::roundToInt ((float) d.getHeight() * (6.0f - (float) decibels) / 78.0f);
    }

    // The equaliser's logarithmic axis, 20 Hz to 20 kHz across its graph area.
    int frequencyX (double hertz)
    {
        const auto& a = regions::equaliserGraph;
        // log10 (hertz / 20) / 3 maps three decades onto the width. 20 Hz gives 0, 200 Hz gives a
        // third of the width, and 1 kHz gives about 0.566 of it.
        return a.getX() + juce::roundToInt (a.getWidth() * std::log10 (hertz / 20.0) / 3.0);
    }

    constexpr double majorFrequencies[] = { 100.0, 1000.0, 10000.0 };
    constexpr double minorFrequencies[] = { 50.0, 200.0, 500.0, 2000.0, 5000.0 };
    constexpr int meterScaleSteps[] = { 0, 12, 24, 36, 48, 60 };

    //==============================================================================
    void paintHeader (juce::Graphics& g)
    {
        // The bottom row is trimmed off the gradient and painted as the seam instead.
        const auto area = regions::header.withTrimmedBottom (1);
        fillVertical (g, area, tone::headerTop, tone::headerBottom);
        fillRow (g, 0, 0, regions::naturalWidth, tone::highlight);
        fillRow (g, area.getBottom(), 0, regions::naturalWidth, tone::seam);
    }

    void paintMeterColumn (juce::Graphics& g)
    {
        // The rail runs from x 0 to one pixel short of the node graph. The seam column then fills
        // that last pixel.
        const Rectangle<int> rail { 0, regions::meter.getY(), regions::nodeGraph.getX() - 1, regions::meter.getHeight() };
        g.setColour (tone::rail);
        g.fillRect (rail);
        fillColumn (g, rail.getRight(), rail.getY(), rail.getBottom(), tone::seam);

        for (auto bar : { regions::inputBar, regions::outputBar })
        {
            g.setColour (tone::meterWell);
            g.fillRect (bar);
            g.setColour (tone::clipWell);
            // One pixel less than the clip box leaves a row of meter well between the clip area
            // and the meter.
            g.fillRect (bar.withHeight (regions::clipBoxHeight - 1));
        }

        // Ticks every 12 dB beside both bars; their numbers are text (soft layer).
        for (auto step : meterScaleSteps)
        {
            const auto y = meterY (step);
            g.setColour (tone::scale);
            // Two-pixel ticks sit one pixel outside each bar, on the side facing the other bar.
            g.fillRect (regions::inputBar.getRight() + 1, y, 2, 1);
            g.fillRect (regions::outputBar.getX() - 3, y, 2, 1);
        }
    }

    void paintNodeGraphFrame (juce::Graphics& g)
    {
        const auto& bar = regions::topBar;
        g.setColour (tone::topBar);
        g.fillRect (bar);
        fillRow (g, bar.getBottom() - 1, bar.getX(), bar.getRight(), tone::seam);

        const auto& display = regions::display;
        fillVertical (g, display, tone::displayTop, tone::displayBottom);

        for (auto hz : minorFrequencies)
            fillColumn (g, frequencyX (hz), display.getY() + 1, display.getBottom(), tone::gridMinor);

        for (auto hz : majorFrequencies)
            fillColumn (g, frequencyX (hz), display.getY() + 1, display.getBottom(), tone::gridMajor);

        // Six rows, at 0, -12, -24, -36, -48 and -60 dB. Only 0 dB gets the brighter major tone.
        for (int dB = 0; dB >= -60; dB -= 12)
            fillRow (g, gateLevelY (dB), display.getX(), display.getRight(), dB == 0 ? tone::gridMajor : tone::gridMinor);

        // A soft shadow under the top bar gives the display its depth.
        const auto shadow = display.withHeight (6).toFloat();
        // The shadow is painted after the grid so it darkens the grid's top as well.
        g.setGradientFill ({ juce::Colours::black.withAlpha (0.35f), 0.0f, shadow.getY(),
                             juce::Colours::transparentBlack, 0.0f, shadow.getBottom(), false });
        g.fillRect (shadow);
    }

    void paintTabRow (juce::Graphics& g)
    {
        const auto width = regions::naturalWidth;
        // The seam rows above and below, plus the seam-coloured fill, frame the tabs, which are
        // painted over the fill.
        fillRow (g, regions::tabRowTop - 1, 0, width, tone::seam);
        g.setColour (tone::seam);
        g.fillRect (0, regions::tabRowTop, width, regions::tabRowHeight);

        for (const auto& tab : regions::tabs)
        {
            fillVertical (g, tab, tone::tabTop, tone::tabBottom);
            fillRow (g, tab.getY(), tab.getX(), tab.getRight(), tone::highlight);
        }

        fillRow (g, regions::tabRowTop + regions::tabRowHeight, 0, width, tone::seam);
    }

    void paintGatePanel (juce::Graphics& g)
    {
        const auto& panel = regions::panel;
        fillVertical (g, panel, tone::panelTop, tone::panelBottom);

        for (auto group : regions::gateDialGroups)
        {
            // Groups are held relative to the panel. The plate is widened 4 pixels each side,
            // starts 5 above the group and ends 4 below it.
            const auto plate = group.translated (panel.getX(), panel.getY()).expanded (4, 0)
                                   .withTop (group.getY() + panel.getY() - 5)
                                   .withBottom (group.getBottom() + panel.getY() + 4);
            g.setColour (tone::plate);
            g.fillRoundedRectangle (plate.toFloat(), 3.0f);
            // The highlight is inset 2 pixels at each end so it stays inside the 3-pixel rounded
            // corners.
            fillRow (g, plate.getY(), plate.getX() + 2, plate.getRight() - 2, tone::highlight);
        }
    }

    void paintPresetBar (juce::Graphics& g)
    {
        const auto& bar = regions::presetBar;
        g.setColour (tone::presetBar);
        g.fillRect (bar);
        // The highlight starts at x 0, not at the bar's left edge.
        fillRow (g, bar.getY(), 0, bar.getRight(), tone::highlight);
    }

    //==============================================================================
    juce::Font cut (const juce::Font& font, float height, float kerning = 0.0f)
    {
        // Returns a copy of the font with the given height and extra kerning.
        return font.withHeight (height).withExtraKerningFactor (kerning);
    }

    void paintWordmark (juce::Graphics& g)
    {
        // The mark: a gate opening and closing, in the accent pink.
        juce::Path pulse;
        // A square pulse: flat at y 30, up to 15 for seven pixels between x 24.5 and 31.5, then
        // flat again to x 35.
        pulse.startNewSubPath (21.0f, 30.0f);
        pulse.lineTo (24.5f, 30.0f);
        pulse.lineTo (24.5f, 15.0f);
        pulse.lineTo (31.5f, 15.0f);
        pulse.lineTo (31.5f, 30.0f);
        pulse.lineTo (35.0f, 30.0f);
        // The gradient runs corner to corner over the mark's 21..35 by 15..30 box.
        g.setGradientFill ({ ombrel::colours::dot_icon_active, 21.0f, 15.0f,
                             ombrel::colours::fx_dial_fill2, 35.0f, 30.0f, false });
        g.strokePath (pulse, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));

        g.setColour (tone::wordmark);
        g.setFont (cut (ombrel::Fonts::light(), 23.0f, 0.02f));
        // Baseline 30 sets the word on the same line as the pulse's foot.
        g.drawSingleLineText ("sorvanta", 42, 30);

        g.setColour (tone::maker);
        g.setFont (cut (ombrel::Fonts::book(), 9.0f, 0.3f));
        // Right-aligned with the listen icon below it.
        g.drawSingleLineText ("OMBREL", regions::listenButton.getRight() - regions::iconEdgeIndent, 30,
                              juce::Justification::right);
    }

    void paintMeterScale (juce::Graphics& g)
    {
        g.setColour (tone::scale);
        g.setFont (cut (ombrel::Fonts::small(), 8.0f));
        const auto left = regions::inputBar.getRight() + 3;
        const auto right = regions::outputBar.getX() - 3;

        for (auto step : meterScaleSteps)
            g.drawText (juce::String (step), Rectangle<int> (left, meterY (step) - 4, right - left, 9),
                        juce::Justification::centred, false);
    }

    void paintFrequencyLabels (juce::Graphics& g)
    {
        g.setColour (tone::gridLabel);
        g.setFont (cut (ombrel::Fonts::small(), 8.0f));
        const auto baseline = regions::display.getBottom() - 3;

        for (auto hz : majorFrequencies)
            g.drawSingleLineText (hz >= 1000.0 ? juce::String ((int) (hz / 1000.0)) + "k" : juce::String ((int) hz),
                                  frequencyX (hz) + 3, baseline);
    }

    void paintPresetNameWell (juce::Graphics& g)
    {
        const Rectangle<float> well { 48.0f, 404.0f, 354.0f, 22.0f };
        g.setColour (tone::presetWell);
        g.fillRoundedRectangle (well, 4.0f);
        g.setColour (tone::presetWellEdge);
        // Reducing by half a pixel puts the 1-pixel stroke on pixel centres inside the fill. The
        // radius shrinks by the same half pixel to match.
        g.drawRoundedRectangle (well.reduced (0.5f), 3.5f, 1.0f);
    }

    void paintCrispLayer (juce::Graphics& g)
    {
        // The base fill comes first, and each later painter overwrites its own area of it.
        g.fillAll (tone::base);
        paintHeader (g);
        paintMeterColumn (g);
        paintNodeGraphFrame (g);
        paintTabRow (g);
        paintGatePanel (g);
        paintPresetBar (g);
    }

    void paintSoftLayer (juce::Graphics& g)
    {
        paintWordmark (g);
        paintMeterScale (g);
        paintFrequencyLabels (g);
        paintPresetNameWell (g);
    }

    //==============================================================================
    juce::Image renderLayer (juce::Image::PixelFormat format, const std::function<void (juce::Graphics&)>& paint)
    {
        // The image is created cleared, so an ARGB layer stays transparent wherever nothing is
        // painted.
        juce::Image image (format, storedWidth, storedHeight, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) regions::storedScale));
        paint (g);
        return image;
    }

    // Averages every pixel with its neighbours over a 3 x 3 block (premultiplied, so the
    // edges of what was drawn fade out correctly). Pixels outside the image count as clear.
    void boxFilter3x3 (juce::Image& image)
    {
        const auto w = image.getWidth();
        const auto h = image.getHeight();
        // One uint32 per channel per pixel is ample, since a sum is at most 9 * 255.
        std::vector<juce::uint32> sums ((size_t) (w * h * 4), 0);

        {
            // All sums are gathered before any pixel is written. Blurring in place would feed
            // already-blurred neighbours into later pixels. The read-only data is scoped to
            // release it before write access.
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                        {
                            if (! juce::isPositiveAndBelow (x + dx, w) || ! juce::isPositiveAndBelow (y + dy, h))
                                continue;

                            // Pixels are read as `PixelARGB`, which matches the ARGB format
                            // `renderBackground` gives this layer.
                            const auto* p = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x + dx, y + dy));
                            auto* sum = &sums[(size_t) ((y * w + x) * 4)];
                            sum[0] += p->getAlpha();
                            sum[1] += p->getRed();
                            sum[2] += p->getGreen();
                            sum[3] += p->getBlue();
                        }
        }

        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto* sum = &sums[(size_t) ((y * w + x) * 4)];
                auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                // The divisor is always 9 and the +4 rounds to nearest. A lone opaque pixel with
                // alpha 255 becomes (255 + 4) / 9 = 28 in each of its nine cells.
                p->setARGB ((juce::uint8) ((sum[0] + 4) / 9), (juce::uint8) ((sum[1] + 4) / 9),
                            (juce::uint8) ((sum[2] + 4) / 9), (juce::uint8) ((sum[3] + 4) / 9));
            }
    }
} // namespace

juce::Image renderBackground()
{
    auto background = renderLayer (juce::Image::RGB, paintCrispLayer);
    auto soft = renderLayer (juce::Image::ARGB, paintSoftLayer);
    // Only the soft layer is blurred. The crisp layer keeps its hard edges.
    boxFilter3x3 (soft);

    juce::Graphics g (background);
    // Both layers share the stored size, so the soft layer is placed at the origin without
    // scaling.
    g.drawImageAt (soft, 0, 0);
    return background;
}
} // namespace artwork
