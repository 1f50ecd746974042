#pragma once

#include "gui/controls/OmbrelPopupTextEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The dial of the three panels: a caption at the top, a horizontal trapezoid track with the value
    fill in the middle and the value text at the bottom. Dragging right or up raises the value (89
    pixels for the whole range, 897 with Shift held); a double-click on the value text opens an
    inline number entry, a double-click elsewhere (or an Alt-click) resets to the default.

    The owner sets the look and feel's fonts, caption and colours (see setupStraightSlider). */
class OmbrelRotaryControlStraight : public juce::Slider,
                                    public juce::TextEditor::Listener
{
public:
    class OmbrelLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        OmbrelLookAndFeel (double dimValue, bool dimAtValue);

        juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

        /** The value text: the parameter's own text when `useParameterText`, else the number.
            `forEditing` gives the plain number unless the text is a word ("auto"). */
        juce::String getValueString (juce::Slider* slider, bool includeSuffix, bool forEditing) const;

        /** True when the dial draws dimmed: at `dimValue` (if `dimAtValue`) or disabled. */
        bool isDimmed (juce::Slider&) const;

        juce::Font valueFont;
        juce::Font captionFont;
        /** Digits after the point when the dial formats a number itself. */
        int decimals = 1;
        juce::String caption { "Control" };
        /** The fill runs from the middle of the track. */
        bool centred = false;
        /** False while the number entry is open. */
        bool showValue = true;
        juce::Colour captionColour { 0xFFFFFFFF };
        juce::Colour valueColour { 0x00000000 };
        juce::Colour fillColour { 0xFF8B8B8B };
        juce::Colour trackColour { 0xFFE0C25E };
        /** Take the value text from the slider's text conversion (the parameter's). */
        bool useParameterText = false;
        /** The fill runs from the right end of the track. */
        bool reversed = false;
        double dimValue;
        bool dimAtValue;
    };

    OmbrelRotaryControlStraight (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID,
                                 double dimValue, bool dimAtValue);
    ~OmbrelRotaryControlStraight() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    /** Sets the entry's font and places the entry over the value text again. */
    void setEntryFont (const juce::Font&);

    /** True while the number entry is open. */
    bool isEntering() const noexcept { return editor.isVisible(); }

    const juce::String& getParameterID() const noexcept { return parameterID; }

private:
    void applyEntry();

    juce::AudioProcessorValueTreeState& parameters;
    const juce::String parameterID;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;

    /** Shift was held at the last drag event. */
    bool fineMode = false;
    /** Pixels for a drag over the whole range: fine, normal. */
    const std::array<float, 2> dragPixels { 897.8f, 89.78f };

public:
    OmbrelLookAndFeel lookAndFeel;
    OmbrelPopupTextEditor editor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelRotaryControlStraight)
};

/** A dial over the tempo-sync divisions: it shows the division's name instead of its index. */
class OmbrelSyncRotaryControl : public OmbrelRotaryControlStraight
{
public:
    OmbrelSyncRotaryControl (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID,
                             const juce::StringArray& names);

private:
    const juce::StringArray names;
};
