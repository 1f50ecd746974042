#include "gui/visualisation/OmbrelSpectrum.h"

#include <cmath>

OmbrelSpectrum::OmbrelSpectrum (DataSource& source)
    : dataSource (source)
{
    setOpaque (false);
    startTimer (repaintPeriodMs);
}

OmbrelSpectrum::~OmbrelSpectrum()
{
    stopTimer();
}

void OmbrelSpectrum::setFillColour (juce::Colour colour)
{
    fillColour = colour;
    repaint();
}

void OmbrelSpectrum::setOutlineColour (juce::Colour colour)
{
    outlineColour = colour;
    repaint();
}

float OmbrelSpectrum::frequencyAtColumn (int column, int width) noexcept
{
    return lowestFrequency * std::pow (2.0f, (float) column * octavesShown / (float) width);
}

float OmbrelSpectrum::levelAtFrequency (float frequency) const
{
    const auto fftSize = dataSource.getFFTSize (channel);
    const auto binWidth = (double) dataSource.getSamplerate (channel) / (double) juce::jmax (1, fftSize);

    // The fractional bin of the frequency; a size below 2 leaves only bins 0 and 1.
    double bin = 0.0;

    if (fftSize >= 2 && binWidth > 0.0)
    {
        // Above the last bin searched (the axis may pass Nyquist at low sample rates) there is
        // nothing to show: the floor, rather than bin 0's level.
        if (frequency > (double) (fftSize / 2 - 1) * binWidth)
            return floorDecibels;

        bin = frequency / binWidth;
    }

    const auto lower = (int) bin;
    const auto fraction = bin - (double) lower;
    const auto m0 = (double) dataSource.getMagnitudeInDecibel (lower, channel);
    const auto m1 = (double) dataSource.getMagnitudeInDecibel (lower + 1, channel);
    const auto level = fraction * m1 + (1.0 - fraction) * m0;

    return (float) juce::jmax (level, (double) floorDecibels);
}

void OmbrelSpectrum::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = (float) getHeight();

    if (width <= 0)
        return;

    // 0 dB at the top edge, -96 dB one pixel below the lower edge.
    const auto pixelsPerDecibel = (height + 1.0f) / floorDecibels;

    curve.clear();
    curve.preallocateSpace (3 * (width + 4));

    for (int column = 0; column <= width; ++column)
    {
        const auto y = levelAtFrequency (frequencyAtColumn (column, width)) * pixelsPerDecibel;

        if (column == 0)
            curve.startNewSubPath (0.0f, y);
        else
            curve.lineTo ((float) column, y);
    }

    g.setColour (outlineColour);
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // The fill covers the inner half of the outline.
    curve.lineTo ((float) width, height);
    curve.lineTo (0.0f, height);
    curve.closeSubPath();

    g.setColour (fillColour);
    g.fillPath (curve);
}
