#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The bar slider of the tab row: a flat bar whose filled left part shows the value, with a
    caption written over it. While the pointer is over it the caption gives way to the value text;
    a double-click opens a number entry in its middle. Dragging right or up raises the value, 74
    pixels for the whole range. The owner binds it to a parameter (see setupBarSlider). */
class OmbrelSlider : public juce::Slider,
                     public juce::Label::Listener
{
public:
    class OmbrelLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

        juce::Font captionFont;
        juce::Font valueFont;
        juce::String caption { "label" };
        juce::Colour textColour { 0xFFFFFFFF };
        juce::Colour fillColour { 0xFFD72C2C };
        /** False while the number entry is open. */
        bool showText = true;
        /** The pointer is over the slider: the value text replaces the caption. */
        bool hovered = false;
    };

    OmbrelSlider();
    ~OmbrelSlider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void labelTextChanged (juce::Label*) override;

    /** True while the number entry is open. */
    bool isEntering() const noexcept { return ! lookAndFeel.showText; }

    OmbrelLookAndFeel lookAndFeel;

private:
    void closeTextBox();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelSlider)
};
