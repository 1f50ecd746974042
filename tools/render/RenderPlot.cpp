/*
 * Draws a fixed-layout picture of one render and encodes it as PNG: a title with the file names
 * and measured levels, three stacked lanes (input waveform, output over a faint copy of the input,
 * gate gain from 0 to 1) and a time axis beneath. TimeAxis maps each pixel column of a lane to a
 * span of output samples, and each lane asks its envelope for the value range over that span,
 * leaving columns with no range empty. Frames are drawn first, curves over them and lane names
 * last, so no curve covers a name. tickSpacing picks the time-grid step shown on the axis.
 */
#include "render/RenderPlot.h"

namespace ombrel::render
{
namespace
{
    namespace palette
    {
        const juce::Colour background { 0xff14161b };
        const juce::Colour lane { 0xff1d2027 };
        const juce::Colour grid { 0xff30343d };
        const juce::Colour text { 0xffd6dae2 };
        const juce::Colour dimText { 0xff8c93a0 };
        const juce::Colour input { 0xff7f9cc0 };
        const juce::Colour output { 0xfff0a23a };
        const juce::Colour gain { 0xff52c48f };
    } // namespace palette

    // The left margin holds the scale labels; the lanes fill what lies between the title band and
    // the time axis band.
    constexpr int leftMargin = 86, rightMargin = 24, titleHeight = 64, axisHeight = 34, laneGap = 14;

    juce::Font plotFont (float height, bool bold = false)
    {
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
    }

    /** Maps the columns of a lane to sample ranges of the output timeline. */
    struct TimeAxis
    {
        juce::int64 length;
        int x0, width;

        juce::int64 sampleAtColumn (int column) const
        {
            // E.g. length 441000 and width 882 maps column 1 to sample 500; column == width maps
            // to length, so the last column ends at the output's end.
            return (juce::int64) ((double) column / width * (double) length);
        }
    };

    void drawLaneFrame (juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& scale)
    {
        g.setColour (palette::lane);
        g.fillRect (area);

        // Scale labels: top, middle, bottom.
        g.setFont (plotFont (12.0f));
        g.setColour (palette::dimText);
        // The top label hangs below the top edge, the middle one is centred and the bottom one
        // sits above the bottom edge, so all stay inside the lane.
        const int ys[] = { area.getY(), area.getCentreY(), area.getBottom() };
        for (int i = 0; i < juce::jmin (3, scale.size()); ++i)
        {
            g.drawText (scale[i], juce::Rectangle<int> (8, ys[i] - (i == 0 ? 0 : i == 2 ? 16 : 8), leftMargin - 16, 16),
                        juce::Justification::centredRight);
            g.setColour (palette::grid);
            // getBottom is one past the lane, so the bottom grid line moves up one pixel to stay
            // inside it.
            g.drawHorizontalLine (i == 2 ? ys[i] - 1 : ys[i], (float) area.getX(), (float) area.getRight());
            g.setColour (palette::dimText);
        }
    }

    /** The lane's name inside its top-left corner, on a backing so curves never hide it. */
    void drawLaneName (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name)
    {
        g.setFont (plotFont (14.0f, true));
        // The backing is as wide as the name plus 12 pixels of padding.
        const auto nameArea = juce::Rectangle<int> (area.getX() + 6, area.getY() + 6, g.getCurrentFont().getStringWidth (name) + 12, 20);
        g.setColour (palette::background.withAlpha (0.75f));
        g.fillRoundedRectangle (nameArea.toFloat(), 4.0f);
        g.setColour (palette::text);
        g.drawText (name, nameArea, juce::Justification::centred);
    }

    /** Draws an envelope as a waveform: one vertical stroke per column from its lowest to its highest value. */
    void drawWaveform (juce::Graphics& g, juce::Rectangle<int> area, const TimeAxis& axis, const Envelope& envelope, juce::Colour colour)
    {
        g.setColour (colour);
        const auto centre = (float) area.getCentreY();
        // One pixel less than half keeps a full-scale peak inside the lane.
        const auto halfHeight = (float) area.getHeight() * 0.5f - 1.0f;

        for (int column = 0; column < axis.width; ++column)
        {
            const auto range = envelope.rangeOver (axis.sampleAtColumn (column), axis.sampleAtColumn (column + 1));
            if (! range)
                continue;

            // Values clamp to plus and minus one; the range's end gives the top and its start the
            // bottom, and a height of at least one pixel keeps a flat span visible.
            const auto top = centre - juce::jlimit (-1.0f, 1.0f, range->getEnd()) * halfHeight;
            const auto bottom = centre - juce::jlimit (-1.0f, 1.0f, range->getStart()) * halfHeight;
            g.fillRect (juce::Rectangle<float> ((float) (axis.x0 + column), top, 1.0f, juce::jmax (1.0f, bottom - top)));
        }
    }

    /** Draws a 0-to-1 curve filled beneath, its column range as a crisp edge. */
    void drawGain (juce::Graphics& g, juce::Rectangle<int> area, const TimeAxis& axis, const Envelope& envelope)
    {
        const auto bottom = (float) area.getBottom();
        // One pixel less so a gain of 1 stays inside the lane.
        const auto height = (float) area.getHeight() - 1.0f;

        for (int column = 0; column < axis.width; ++column)
        {
            const auto range = envelope.rangeOver (axis.sampleAtColumn (column), axis.sampleAtColumn (column + 1));
            if (! range)
                continue;

            const auto x = (float) (axis.x0 + column);
            const auto high = bottom - juce::jlimit (0.0f, 1.0f, range->getEnd()) * height;
            const auto low = bottom - juce::jlimit (0.0f, 1.0f, range->getStart()) * height;

            // A faint fill from the bottom up to the highest gain in the column.
            g.setColour (palette::gain.withAlpha (0.28f));
            g.fillRect (juce::Rectangle<float> (x, high, 1.0f, bottom - high));
            g.setColour (palette::gain);
            // The edge spans the column's lowest to highest gain and is at least two pixels tall,
            // so a steady gain still draws a line.
            g.fillRect (juce::Rectangle<float> (x, high - 1.0f, 1.0f, juce::jmax (2.0f, low - high + 1.0f)));
        }
    }

    juce::String timeLabel (double seconds, double spacing)
    {
        // Steps of a minute or more read as m:ss, e.g. 125 seconds gives "2:05".
        if (spacing >= 60.0)
            return juce::String ((int) seconds / 60) + ":" + juce::String ((int) seconds % 60).paddedLeft ('0', 2);

        // Finer steps get as many decimals as they need, e.g. a 0.5 s step labels 1.5 s as "1.5
        // s".
        const auto decimals = spacing >= 1.0 ? 0 : spacing >= 0.1 ? 1 : 2;
        return juce::String (seconds, decimals) + " s";
    }

    void drawTimeAxis (juce::Graphics& g, juce::Rectangle<int> lanes, int axisTop, const TimeAxis& axis, double sampleRate)
    {
        const auto seconds = (double) axis.length / sampleRate;
        // At most 12 ticks fit along the axis.
        const auto spacing = RenderPlot::tickSpacing (seconds, 12);
        g.setFont (plotFont (12.0f));

        // The small tolerance keeps a tick that falls exactly on the end from being lost to
        // rounding.
        for (int tick = 0; tick * spacing <= seconds + 1.0e-9; ++tick)
        {
            const auto t = tick * spacing;
            const auto x = axis.x0 + (int) std::round (t / seconds * axis.width);

            g.setColour (palette::grid.withAlpha (0.6f));
            g.drawVerticalLine (x, (float) lanes.getY(), (float) axisTop + 5.0f);
            g.setColour (palette::dimText);
            g.drawText (timeLabel (t, spacing), juce::Rectangle<int> (x - 40, axisTop + 6, 80, 18), juce::Justification::centred);
        }
    }
} // namespace

double RenderPlot::tickSpacing (double seconds, int maximumTicks)
{
    // Returns the smallest step giving at most maximumTicks steps; e.g. 95 s with 12 ticks skips 5
    // (19 steps) and returns 10.
    static const double spacings[] = { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30,
                                       60, 120, 300, 600, 900, 1800, 3600 };
    for (auto spacing : spacings)
        if (seconds / spacing <= maximumTicks)
            return spacing;
    // Past the table's last step it rounds up to whole hours, e.g. 100000 s over 12 ticks is 2.31
    // hours, giving 10800.
    return std::ceil (seconds / maximumTicks / 3600.0) * 3600.0;
}

juce::Image RenderPlot::draw (const RenderAnalysis& analysis, const RenderSummary& summary, int width, int height)
{
    // The image starts cleared and is then filled with the background, so the PNG has no
    // transparent pixels.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (palette::background);

    // Title: what was rendered, then the measured levels.
    g.setColour (palette::text);
    g.setFont (plotFont (17.0f, true));
    auto title = juce::File::createFileWithoutCheckingPath (summary.input).getFileName() + "  ->  "
                 + juce::File::createFileWithoutCheckingPath (summary.output).getFileName();
    if (summary.preset.isNotEmpty())
        title << "     preset: " << summary.preset;
    g.drawText (title, juce::Rectangle<int> (leftMargin, 8, width - leftMargin - rightMargin, 24), juce::Justification::centredLeft);

    g.setFont (plotFont (13.0f));
    g.setColour (palette::dimText);
    juce::String levels;
    levels << "in: peak " << formatDecibels (summary.inputPeakDb) << ", RMS " << formatDecibels (summary.inputRmsDb)
           << "     out: peak " << formatDecibels (summary.outputPeakDb) << ", RMS " << formatDecibels (summary.outputRmsDb);
    // The gate's open share is shown only when the summary holds one.
    if (summary.gateOpenShare)
        levels << "     gate open " << juce::String (*summary.gateOpenShare * 100.0, 1) << " %";
    levels << "     clip events " << juce::String (summary.clippedSamples);
    g.drawText (levels, juce::Rectangle<int> (leftMargin, 34, width - leftMargin - rightMargin, 20), juce::Justification::centredLeft);

    const auto lanesArea = juce::Rectangle<int> (leftMargin, titleHeight, width - leftMargin - rightMargin,
                                                 height - titleHeight - axisHeight);
    // The three lanes share what the two gaps leave, e.g. 400 pixels gives (400 - 28) / 3 = 124
    // each.
    const auto laneHeight = (lanesArea.getHeight() - 2 * laneGap) / 3;
    const auto laneAt = [&] (int index) {
        return juce::Rectangle<int> (lanesArea.getX(), lanesArea.getY() + index * (laneHeight + laneGap), lanesArea.getWidth(), laneHeight);
    };

    // A length of at least one keeps drawTimeAxis from dividing by a zero duration for an empty
    // render.
    const TimeAxis axis { juce::jmax<juce::int64> (1, analysis.getOutputLength()), lanesArea.getX(), lanesArea.getWidth() };
    const juce::StringArray waveformScale { "+1", "0", "-1" };

    // Frames first, curves over them, names last so nothing covers them.
    drawLaneFrame (g, laneAt (0), waveformScale);
    drawWaveform (g, laneAt (0), axis, analysis.getInputEnvelope(), palette::input);

    drawLaneFrame (g, laneAt (1), waveformScale);
    drawWaveform (g, laneAt (1), axis, analysis.getInputEnvelope(), palette::input.withAlpha (0.22f));
    drawWaveform (g, laneAt (1), axis, analysis.getOutputEnvelope(), palette::output);

    drawLaneFrame (g, laneAt (2), { "1", "0.5", "0" });
    drawGain (g, laneAt (2), axis, analysis.getGainEnvelope());

    drawLaneName (g, laneAt (0), "input");
    drawLaneName (g, laneAt (1), "output (input faint behind)");
    drawLaneName (g, laneAt (2), "gate gain");

    // 44100 Hz stands in only when the analysis reports no rate, so the axis can still be
    // labelled.
    drawTimeAxis (g, lanesArea, laneAt (2).getBottom(), axis, analysis.getSampleRate() > 0.0 ? analysis.getSampleRate() : 44100.0);
    return image;
}

bool RenderPlot::writePng (const juce::Image& image, juce::OutputStream& stream)
{
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}
} // namespace ombrel::render
