/*
 * Fills the look-and-feel fields of the two custom slider kinds from a parameter descriptor. The
 * dial version adds the control to a parent; the bar version returns a parameter attachment.
 */
#include "gui/controls/SliderSetup.h"

#include "gui/Palette.h"

namespace ombrel::gui
{
void setupStraightSlider (juce::Component* parent, OmbrelRotaryControlStraight& control,
                          const ombrel::config::SliderDescriptor<float>& d)
{
    auto& look = control.lookAndFeel;
    look.caption = d.label;
    look.valueFont = juce::Font (Fonts::small()).withHeight (17.0f);
    control.setEntryFont (juce::Font (Fonts::small()).withHeight (17.0f));
    look.captionFont = juce::Font (Fonts::light()).withExtraKerningFactor (0.02f).withHeight (17.0f);
    // The dial puts a space before the unit; the bar slider below uses the unit as it stands.
    control.setTextValueSuffix (" " + d.unit);
    look.decimals = d.decimals;
    look.centred = d.centred;
    look.reversed = d.reversed;
    look.useParameterText = true;

    control.setVisible (true);
    // A null parent only sets the dial up, leaving it unattached to any component.
    if (parent != nullptr)
        parent->addAndMakeVisible (control);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    setupBarSlider (OmbrelSlider& slider, const ombrel::config::SliderDescriptor<float>& d,
                    juce::AudioProcessorValueTreeState& parameters)
{
    auto& look = slider.lookAndFeel;
    look.valueFont = juce::Font (Fonts::small()).withHeight (14.0f);
    look.captionFont = juce::Font (Fonts::book()).withExtraKerningFactor (0.02f).withHeight (14.0f);
    look.caption = d.label;
    look.textColour = colours::slider_text;
    look.fillColour = colours::slider_fill;
    slider.setTextValueSuffix (d.unit);

    // The attachment holds the slider by reference, so it must be destroyed before the slider.
    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, d.id, slider);
}
} // namespace ombrel::gui
