#pragma once

#include "gui/visualisation/OmbrelVerticalSlider.h"

/** The threshold and return faders over the input meter: two handle bars in one column, the
    return handle below the threshold handle by the return amount. While the return is under
    2 dB the handles nearly coincide, so each shows one half only (threshold right, return left).
    A 10 ms timer keeps that and the return handle's position in step with host automation. */
class OmbrelThresholdReturnSlider : public juce::Component,
                                    private juce::Timer
{
public:
    static constexpr double transparencyBelowReturn = 2.0;
    static constexpr int timerPeriodMs = 10;

    OmbrelThresholdReturnSlider (juce::AudioProcessorValueTreeState& parameters, const juce::String& thresholdID,
                                 const juce::String& returnID);
    ~OmbrelThresholdReturnSlider() override;

    /** Sets "Transparency" on both handles from the return value, where it changed. */
    void checkTransparency();

    void mouseDrag (const juce::MouseEvent&) override;
    void resized() override;

    OmbrelVerticalSlider thresholdSlider;
    OmbrelReturnSlider returnSlider;

private:
    void timerCallback() override;

    // What the handles were last drawn from; the timer repaints only when one of them moved.
    double drawnThreshold = 0.0, drawnReturn = 0.0;
    bool drawnTransparency = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelThresholdReturnSlider)
};

/** The threshold line and the dashed return line across the gate view. Clicks that miss both
    lines pass to whatever lies behind the pair. The editor registers both lines with its hover
    manager, which the lines' colours follow. */
class OmbrelThresholdReturnSliderLines : public juce::Component
{
public:
    OmbrelThresholdReturnSliderLines (juce::AudioProcessorValueTreeState& parameters, const juce::String& thresholdID,
                                      const juce::String& returnID);
    ~OmbrelThresholdReturnSliderLines() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void resized() override;

    OmbrelThresholdLine thresholdLine;
    OmbrelReturnLine returnLine;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelThresholdReturnSliderLines)
};
