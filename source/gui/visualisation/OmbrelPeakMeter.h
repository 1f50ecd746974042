#pragma once

#include "gui/visualisation/DisplayDataSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The input and output level bars, each under its clip box, drawn from what the audio thread
    last published. It has no timer of its own: the editor repaints it, and it reads its data
    source only when it paints. */
class OmbrelPeakMeter : public juce::Component
{
public:
    using DataSource = ombrel::PeakMeterDataSource;

    /** Both bars and boxes are 16 wide; the input column starts at x 0, the output column at 38. */
    static constexpr float barWidth = 16.0f;
    static constexpr float outputBarX = 38.0f;
    /** The bars start below the clip boxes, at y 29, and hang from 17 pixels below the lower edge. */
    static constexpr float clipBoxHeight = 29.0f;
    static constexpr float heightBelowBars = 12.0f;

    static inline const juce::Colour clipColour { 0xFFFE4848 };

    explicit OmbrelPeakMeter (DataSource& source);

    void setOutputBarColour (juce::Colour colour);
    juce::Colour getOutputBarColour() const noexcept { return outputBarColour; }

    /** The editor hands the meter its font; the bars themselves draw no text. */
    void setFont (const juce::Font& newFont) { font = newFont; }
    const juce::Font& getFont() const noexcept { return font; }

    void paint (juce::Graphics& g) override;

private:
    void paintBar (juce::Graphics& g, float x, float level, juce::Colour colour) const;

    DataSource& dataSource;
    juce::Colour outputBarColour { juce::Colours::white };
    juce::Font font;

    float inputLevel = 0.0f, outputLevel = 0.0f;
    bool inputClipped = false, outputClipped = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelPeakMeter)
};
