#pragma once

#include "gui/visualisation/DisplayDataSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The spectrum of the gate's detection signal as a filled curve on the 20 Hz .. 20 kHz
    logarithmic axis, 0 dB at the top edge and -96 dB just below the lower edge. It repaints
    itself every 20 ms and reads the data source while painting; nothing is kept between paints. */
class OmbrelSpectrum : public juce::Component,
                       private juce::Timer
{
public:
    using DataSource = ombrel::SpectrumDataSource;

    static constexpr int repaintPeriodMs = 20;
    static constexpr float floorDecibels = -96.0f;
    static constexpr float lowestFrequency = 20.0f;
    /** log2 (20 kHz / 20 Hz): the axis spans just under ten octaves. */
    static constexpr float octavesShown = 9.965784f;

    explicit OmbrelSpectrum (DataSource& source);
    ~OmbrelSpectrum() override;

    void setFillColour (juce::Colour colour);
    void setOutlineColour (juce::Colour colour);
    juce::Colour getFillColour() const noexcept { return fillColour; }
    juce::Colour getOutlineColour() const noexcept { return outlineColour; }

    /** Frequency shown at a pixel column of a display `width` pixels wide. */
    static float frequencyAtColumn (int column, int width) noexcept;

    /** Level in dB drawn at a frequency: the magnitudes of the two bins around it, interpolated
        linearly in dB, and never below the floor. */
    float levelAtFrequency (float frequency) const;

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    void timerCallback() override { repaint(); }

    DataSource& dataSource;
    const int channel = 0;
    juce::Colour fillColour { juce::Colours::grey };
    juce::Colour outlineColour { juce::Colours::grey };
    juce::Path curve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelSpectrum)
};
