/*
 * Draws and drives the vertical parameter sliders. Each slider owns a look and feel that points
 * back at it and reads the slider's component properties to choose between a handle bar and a
 * line, which half of the bar to leave out, and whether to shade below it. The return slider is
 * drawn on its threshold control's scale at threshold minus return, and it inverts its own
 * value-to-proportion mapping so that dragging follows the pointer. The line variants narrow their
 * hit test to a 4-pixel band, so clicks elsewhere go to what lies behind.
 */
#include "gui/visualisation/OmbrelVerticalSlider.h"

#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"

#include <cmath>

namespace vertical_slider
{
const juce::Identifier sIsLineIdentifier { "Lines" };
const juce::Identifier sTransparentSideId { "TransparentSide" };
const juce::Identifier sTransparencyId { "Transparency" };
const juce::Identifier sDrawWhite { "DrawWhite" };
} // namespace vertical_slider

namespace
{
// Reads a bool component property, giving `whenAbsent` when the property was never set.
bool flag (const juce::Component& component, const juce::Identifier& name, bool whenAbsent)
{
    const auto* value = component.getProperties().getVarPointer (name);
    return value != nullptr ? (bool) *value : whenAbsent;
}

/** Within 4 pixels of the top of a handle at that proportion: the band of a line. */
bool nearLine (const OmbrelVerticalSlider& slider, int y, double proportion)
{
    // Compares against the handle top, not the drawn line, which sits 2 pixels lower, so the band
    // runs from 6 pixels above the line to 2 below it.
    return std::abs ((float) y - slider.handleTopFor (proportion)) < 4.0f;
}
} // namespace

//==============================================================================
void OmbrelVerticalSlider::OmbrelLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos,
                                                               float, float, juce::Slider&)
{
    // The slider's own size, whatever rectangle the slider hands over.
    const auto width = (float) slider->getWidth();
    const auto height = (float) slider->getHeight();
    // Any non-zero value other than 1 falls through to the dashed return line in drawLine.
    const auto lineType = (int) slider->getProperties().getWithDefault (vertical_slider::sIsLineIdentifier, 0);

    if (lineType != 0)
        drawLine (g, lineType, width, height, sliderPos);
    else
        drawHandle (g, width, height, sliderPos);
}

void OmbrelVerticalSlider::OmbrelLookAndFeel::drawLine (juce::Graphics& g, int lineType, float width, float height,
                                                        float proportion) const
{
    // Centres the 2-pixel line in the band a 4-pixel handle would cover: with height 104 and
    // proportion 0.5 it gives 100 * 0.5 + 2 = 52.
    const auto y = (float) (((double) height - 4.0) * (1.0 - (double) proportion) + 2.0);
    const auto hovered = flag (*slider, ombrel::OmbrelGeneralLookAndFeel::sHoveredIdentifier, false);
    const juce::Line<float> line (0.0f, y, width, y);

    if (lineType == 1)
    {
        g.setColour (hovered ? ombrel::colours::LINE_THRESH_ACTIVE : ombrel::colours::LINE_THRESH_IDLE);
        g.drawLine (line, 2.0f);
        return;
    }

    // Dashes of 12 pixels with 2-pixel gaps.
    static constexpr float dashes[] = { 12.0f, 2.0f };
    g.setColour (hovered ? ombrel::colours::LINE_RETURN_ACTIVE : ombrel::colours::LINE_RETURN_IDLE);
    g.drawDashedLine (line, dashes, (int) std::size (dashes), 2.0f);
}

void OmbrelVerticalSlider::OmbrelLookAndFeel::drawHandle (juce::Graphics& g, float width, float height, float proportion) const
{
    // Proportion 1 puts the bar at the top (y 0); proportion 0 puts it at height - 4, so the
    // 4-pixel bar still fits.
    const auto y = (height - 4.0f) * (1.0f - proportion);
    const auto centre = width / 2.0f;
    const auto transparent = flag (*slider, vertical_slider::sTransparencyId, false);
    const auto leaveOutLeft = flag (*slider, vertical_slider::sTransparentSideId, true);

    if (flag (*slider, vertical_slider::sDrawWhite, true))
    {
        g.setColour (ombrel::colours::gate_graph_area.withAlpha ((juce::uint8) 0xA6));
        // Shades from the handle down to the bottom, inset by 1 pixel on each side; jmax keeps the
        // sizes from going negative on a tiny slider.
        g.fillRect (1.0f, y, juce::jmax (width - 2.0f, 0.0f), juce::jmax (height - y, 0.0f));
    }

    // The 6-pixel centre block takes 27% of the handle's alpha, so a fully opaque red gives 255 *
    // 0.27 ≈ 69.
    const auto centreAlpha = juce::jmin (255, juce::roundToInt (handleColour.getAlpha() * 0.27));
    g.setColour (handleColour.withAlpha ((juce::uint8) centreAlpha));
    g.fillRect (centre - 3.0f, y, 6.0f, 4.0f);

    // Close together, the two handles show one half each, so both stay visible.
    g.setColour (handleColour);

    // When not transparent, both halves are drawn; when transparent, only the right half is drawn
    // if the left is left out, and only the left half otherwise.
    if (! (transparent && leaveOutLeft))
        g.fillRect (0.0f, y, centre - 3.0f, 4.0f);

    if (leaveOutLeft || ! transparent)
        g.fillRect (centre + 3.0f, y, width, 4.0f);
}

//==============================================================================
OmbrelVerticalSlider::OmbrelVerticalSlider (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    : juce::Slider (juce::String()),
      parameters (tree),
      parameterID (id),
      attachment (tree, id, *this),
      lookAndFeel (*this)
{
    // The look and feel is a member, so the destructor clears it again before the member is
    // destroyed ahead of the juce::Slider base.
    setLookAndFeel (&lookAndFeel);
    setMouseDragSensitivity (dragPixels);
    // This style makes both vertical and horizontal drags move the value.
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (true);

    if (auto* parameter = tree.getParameter (id))
    {
        // The default is stored normalised, so it is clamped to 0..1 and converted to parameter
        // units. An unknown ID leaves the slider with no reset value.
        const auto defaultValue = tree.getParameterRange (id).convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue()));
        setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    }
}

OmbrelVerticalSlider::~OmbrelVerticalSlider()
{
    setLookAndFeel (nullptr);
}

float OmbrelVerticalSlider::handleTopFor (double proportion) const noexcept
{
    return (float) (((double) getHeight() - 4.0) * (1.0 - proportion));
}

void OmbrelVerticalSlider::mouseEnter (const juce::MouseEvent& event)
{
    // Repaints so that hover-dependent colours are redrawn on entry and exit.
    juce::Slider::mouseEnter (event);
    repaint();
}

void OmbrelVerticalSlider::mouseExit (const juce::MouseEvent& event)
{
    juce::Slider::mouseExit (event);
    repaint();
}

//==============================================================================
OmbrelReturnSlider::OmbrelReturnSlider (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                        OmbrelVerticalSlider& threshold)
    : OmbrelVerticalSlider (tree, id),
      thresholdControl (&threshold)
{
    setMouseDragSensitivity (returnDragPixels);
}

double OmbrelReturnSlider::getDrawnProportion() const
{
    const auto start = thresholdControl->getMinimum();
    // jmax keeps the clamp range valid even if the threshold's maximum were below its minimum.
    const auto end = juce::jmax (start, thresholdControl->getMaximum());
    // For example, a threshold of -20 and a return of 4 give a level of -24, which the threshold's
    // own mapping turns into the drawn proportion.
    const auto level = juce::jlimit (start, end, thresholdControl->getValue() - getValue());
    return thresholdControl->valueToProportionOfLength (level);
}

bool OmbrelReturnSlider::hitTest (int x, int y)
{
    const auto returnTop = handleTopFor (getDrawnProportion());
    const auto thresholdTop = handleTopFor (thresholdControl->valueToProportionOfLength (thresholdControl->getValue()));

    // A click above the return handle's top is refused, so the threshold handle above it can take
    // it.
    if (returnTop > (float) y)
        return false;

    // Handles closer than 6 pixels share the width: the right half belongs to the threshold.
    return x <= getWidth() / 2 || std::abs (thresholdTop - returnTop) >= 6.0f;
}

void OmbrelReturnSlider::paint (juce::Graphics& g)
{
    // Bypasses Slider painting so that the handle appears at the drawn proportion rather than at
    // the slider's own inverted position.
    getOmbrelLookAndFeel().drawRotarySlider (g, 0, 0, getWidth(), getHeight(), (float) getDrawnProportion(),
                                            0.0f, 0.0f, *this);
}

double OmbrelReturnSlider::proportionOfLengthToValue (double proportion)
{
    // Slider drag handling calls these overrides: a return of 0 maps to proportion 1 (the top),
    // and raising the proportion lowers the return.
    return juce::Slider::proportionOfLengthToValue (1.0 - proportion);
}

double OmbrelReturnSlider::valueToProportionOfLength (double value)
{
    return 1.0 - juce::Slider::valueToProportionOfLength (value);
}

//==============================================================================
bool OmbrelThresholdLine::hitTest (int, int y)
{
    return nearLine (*this, y, valueToProportionOfLength (getValue()));
}

bool OmbrelReturnLine::hitTest (int, int y)
{
    // Tests against the drawn position at threshold minus return, the same place the dashed line
    // is drawn.
    return nearLine (*this, y, getDrawnProportion());
}
