#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A drop-down list bound to a choice parameter, without a frame: its text followed by a small
    chevron, and a light pop-up list with black, centred entries.

    The owner adds the items, sets the look and feel's `font` and the initial selection. */
class OmbrelComboBoxControl2 : public juce::ComboBox
{
public:
    class OmbrelLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        OmbrelLookAndFeel();

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
        juce::Font getPopupMenuFont() override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

        juce::Font font;
    };

    /** The colour of the chevron and the box's first text colour. */
    static const juce::Colour chevronColour;

    OmbrelComboBoxControl2 (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID);
    ~OmbrelComboBoxControl2() override;

private:
    juce::AudioProcessorValueTreeState& parameters;
    const juce::String parameterID;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

public:
    OmbrelLookAndFeel lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelComboBoxControl2)
};
