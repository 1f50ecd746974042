/*
 * Two overlaid control pairs for the gate's threshold and return parameters, each pair filling the
 * same bounds. The return control is built with a reference to its threshold partner and is
 * repainted when the threshold is dragged. The slider pair also marks both sliders transparent
 * while the return is near zero, checking again on each drag and on a timer that repaints only
 * when threshold, return or transparency has changed since the last draw.
 */
#include "gui/visualisation/OmbrelThresholdReturnSlider.h"

#include <cmath>

OmbrelThresholdReturnSlider::OmbrelThresholdReturnSlider (juce::AudioProcessorValueTreeState& parameters,
                                                          const juce::String& thresholdID, const juce::String& returnID)
    : thresholdSlider (parameters, thresholdID),
      returnSlider (parameters, returnID, thresholdSlider)
{
    // The true flag makes drags anywhere inside either slider's children reach mouseDrag here too.
    thresholdSlider.addMouseListener (this, true);
    returnSlider.addMouseListener (this, true);

    thresholdSlider.getProperties().set (vertical_slider::sTransparentSideId, true);
    thresholdSlider.getProperties().set (vertical_slider::sDrawWhite, true);
    returnSlider.getProperties().set (vertical_slider::sTransparentSideId, false);
    returnSlider.getProperties().set (vertical_slider::sDrawWhite, false);

    // The component itself takes no clicks but lets its children take them.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (thresholdSlider);
    addAndMakeVisible (returnSlider); // on top: it refuses the clicks that belong to the threshold

    checkTransparency();
    startTimer (timerPeriodMs);
}

OmbrelThresholdReturnSlider::~OmbrelThresholdReturnSlider()
{
    stopTimer();
    thresholdSlider.removeMouseListener (this);
    returnSlider.removeMouseListener (this);
}

void OmbrelThresholdReturnSlider::checkTransparency()
{
    // Transparency depends only on the return's magnitude, whatever its sign.
    const auto transparent = std::abs (returnSlider.getValue()) < transparencyBelowReturn;

    for (auto* slider : { static_cast<juce::Slider*> (&thresholdSlider), static_cast<juce::Slider*> (&returnSlider) })
    {
        auto& sliderProperties = slider->getProperties();
        // The property is written only when it is missing or different, so the periodic check
        // leaves unchanged properties alone.
        if (! sliderProperties.contains (vertical_slider::sTransparencyId)
            || (bool) sliderProperties[vertical_slider::sTransparencyId] != transparent)
            sliderProperties.set (vertical_slider::sTransparencyId, transparent);
    }
}

void OmbrelThresholdReturnSlider::mouseDrag (const juce::MouseEvent&)
{
    checkTransparency();
    thresholdSlider.repaint();
    returnSlider.repaint();
}

void OmbrelThresholdReturnSlider::resized()
{
    thresholdSlider.setBounds (getLocalBounds());
    returnSlider.setBounds (getLocalBounds());
}

void OmbrelThresholdReturnSlider::timerCallback()
{
    checkTransparency();

    const auto threshold = thresholdSlider.getValue();
    const auto returnValue = returnSlider.getValue();
    const auto transparency = (bool) thresholdSlider.getProperties()[vertical_slider::sTransparencyId];

    // No repaint when nothing that is drawn has changed since the last tick.
    if (threshold == drawnThreshold && returnValue == drawnReturn && transparency == drawnTransparency)
        return;

    drawnThreshold = threshold;
    drawnReturn = returnValue;
    drawnTransparency = transparency;

    // The return slider shares these bounds, so it is drawn again with the threshold.
    thresholdSlider.repaint();
}

//==============================================================================
OmbrelThresholdReturnSliderLines::OmbrelThresholdReturnSliderLines (juce::AudioProcessorValueTreeState& parameters,
                                                                    const juce::String& thresholdID,
                                                                    const juce::String& returnID)
    : thresholdLine (parameters, thresholdID),
      returnLine (parameters, returnID, thresholdLine)
{
    // Each slider gets a distinct line mark: 1 for the threshold, 2 for the return.
    thresholdLine.getProperties().set (vertical_slider::sIsLineIdentifier, 1);
    returnLine.getProperties().set (vertical_slider::sIsLineIdentifier, 2);
    // Only the threshold is listened to, because dragging it moves where the return line is drawn.
    thresholdLine.addMouseListener (this, true);

    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (returnLine);
    addAndMakeVisible (thresholdLine); // in front: with return 0 the threshold takes the click
}

OmbrelThresholdReturnSliderLines::~OmbrelThresholdReturnSliderLines()
{
    thresholdLine.removeMouseListener (this);
}

void OmbrelThresholdReturnSliderLines::mouseDrag (const juce::MouseEvent&)
{
    // The return line is drawn relative to the threshold.
    returnLine.repaint();
}

void OmbrelThresholdReturnSliderLines::resized()
{
    // Both lines fill the whole component, so the front one, the threshold, gets the first chance
    // at a click.
    thresholdLine.setBounds (getLocalBounds());
    returnLine.setBounds (getLocalBounds());
}
