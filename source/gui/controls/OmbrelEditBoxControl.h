#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A parameter value shown as bare text. Dragging up or down changes it like a slider (112 pixels
    for the whole range); a double-click opens a small editor for typing a number in the
    parameter's own unit, applied on Return or when the editor loses focus.

    The owner sets the look and feel's `valueFont` and `valueColour`, the editor's font and text
    colours and, if wanted, a text-value suffix (drawn after the value). */
class OmbrelEditBoxControl : public juce::Slider,
                             public juce::TextEditor::Listener
{
public:
    class OmbrelLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

        juce::Font valueFont;
        bool showValue = true;
        juce::Colour valueColour { 0x00000000 };
    };

    OmbrelEditBoxControl (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID);
    ~OmbrelEditBoxControl() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    /** True while the editor is open for typing. */
    bool isEntering() const noexcept { return editor.isVisible(); }

private:
    void applyEntry();

    juce::AudioProcessorValueTreeState& parameters;
    const juce::String parameterID;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;

public:
    OmbrelLookAndFeel lookAndFeel;
    juce::TextEditor editor;
    /** Decimal places of the editor's starting text. */
    int decimals = 1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelEditBoxControl)
};
