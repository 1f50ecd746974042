#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Names of the component properties that tell the vertical sliders' look and feel what to draw. */
namespace vertical_slider
{
/** int, 0 when absent: 0 a handle bar, 1 a solid threshold line, 2 a dashed return line. */
extern const juce::Identifier sIsLineIdentifier;
/** bool, true when absent: which half of the handle bar transparent mode leaves out (true: the left). */
extern const juce::Identifier sTransparentSideId;
/** bool, false when absent: draw only one half of the handle bar. */
extern const juce::Identifier sTransparencyId;
/** bool, true when absent: shade the meter column below the handle. */
extern const juce::Identifier sDrawWhite;
} // namespace vertical_slider

/** A vertical control bound to a host parameter, drawn as a short handle bar sliding up and down
    a meter column, or as a line across the gate view. Dragging up or right raises it (150 pixels
    for the whole range); a double-click or an Alt-click returns it to the parameter's default. */
class OmbrelVerticalSlider : public juce::Slider
{
public:
    /** Draws the handle or line at the proportion it is given, over the slider's own bounds. */
    class OmbrelLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit OmbrelLookAndFeel (OmbrelVerticalSlider& owner) : slider (&owner) {}

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override { return 0; }

        juce::Colour handleColour { 0xFFD72C2C };
        OmbrelVerticalSlider* slider;

    private:
        void drawLine (juce::Graphics&, int lineType, float width, float height, float proportion) const;
        void drawHandle (juce::Graphics&, float width, float height, float proportion) const;
    };

    static constexpr int dragPixels = 150;

    OmbrelVerticalSlider (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID);
    ~OmbrelVerticalSlider() override;

    OmbrelLookAndFeel& getOmbrelLookAndFeel() noexcept { return lookAndFeel; }
    const juce::String& getParameterID() const noexcept { return parameterID; }

    /** Distance from the top of the slider to the top of a handle at a proportion: the handle
        travels (height - 4) pixels. */
    float handleTopFor (double proportion) const noexcept;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

protected:
    juce::AudioProcessorValueTreeState& parameters;
    const juce::String parameterID;

private:
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;
    OmbrelLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelVerticalSlider)
};

/** The return (hysteresis) control. It is drawn on its threshold control's scale at
    threshold - return, so it always sits that far below the threshold, and its own proportion is
    inverted: dragging it up lowers the return, which moves it up with the pointer (90 pixels
    for the whole 0..24 dB). It takes a click at or below its handle, on its left half; the right
    half too while the two handles are 6 pixels apart or more. */
class OmbrelReturnSlider : public OmbrelVerticalSlider
{
public:
    static constexpr int returnDragPixels = 90;

    OmbrelReturnSlider (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID,
                        OmbrelVerticalSlider& thresholdControl);

    /** The proportion it is drawn at on the threshold's scale; off-scale levels at the nearest end. */
    double getDrawnProportion() const;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

protected:
    OmbrelVerticalSlider* thresholdControl;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelReturnSlider)
};

/** The threshold as a line across the gate view; it takes clicks within 4 pixels of its handle
    position, and lets every other click through to what lies behind. */
class OmbrelThresholdLine : public OmbrelVerticalSlider
{
public:
    using OmbrelVerticalSlider::OmbrelVerticalSlider;

    bool hitTest (int x, int y) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelThresholdLine)
};

/** The return as a dashed line at threshold - return; the same narrow hit band as the threshold line. */
class OmbrelReturnLine : public OmbrelReturnSlider
{
public:
    using OmbrelReturnSlider::OmbrelReturnSlider;

    bool hitTest (int x, int y) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelReturnLine)
};
