/*
 * Draws the input and output level bars with their clip boxes, reading channel 0 as input and
 * channel 1 as output on each paint. paintBar turns a normalised level into a bar whose top drops
 * as the level falls.
 */
#include "gui/visualisation/OmbrelPeakMeter.h"

#include "gui/Palette.h"

OmbrelPeakMeter::OmbrelPeakMeter (DataSource& source)
    : dataSource (source)
{
    setOpaque (false);
}

void OmbrelPeakMeter::setOutputBarColour (juce::Colour colour)
{
    outputBarColour = colour;
    repaint();
}

void OmbrelPeakMeter::paint (juce::Graphics& g)
{
    inputLevel = dataSource.getNormalizedMeterValue (0);
    outputLevel = dataSource.getNormalizedMeterValue (1);
    inputClipped = dataSource.getChannelIsClipped (0);
    outputClipped = dataSource.getChannelIsClipped (1);

    g.setColour (clipColour);

    if (inputClipped)
        g.fillRect (0.0f, 0.0f, barWidth, clipBoxHeight);

    if (outputClipped)
        g.fillRect (outputBarX, 0.0f, barWidth, clipBoxHeight);

    paintBar (g, 0.0f, inputLevel, ombrel::colours::gate_graph_line);
    paintBar (g, outputBarX, outputLevel, outputBarColour);
}

void OmbrelPeakMeter::paintBar (juce::Graphics& g, float x, float level, juce::Colour colour) const
{
    // Full scale reaches the clip box; the common bottom lies below the component, so the
    // quietest part of the meter's range shows nothing.
    const auto travel = (float) getHeight() - heightBelowBars;
    const auto gap = (1.0f - level) * travel;

    g.setColour (colour);
    // Example: at height 100 the travel is 88; level 0.5 leaves a gap of 44, so the bar spans y 73
    // to 117. jmax keeps the height from going negative for a level below 0.
    g.fillRect (x, clipBoxHeight + gap, barWidth, juce::jmax (travel - gap, 0.0f));
}
