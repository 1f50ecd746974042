#pragma once

#include "gui/OmbrelGeneralLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ombrel
{
/** A tab control with a small on/off dot over its right end (the dot is drawn by the general
    look and feel as button type 1). The dot is a sibling of the control, not its child, so a
    click on the dot never reaches the control. */
template <typename T>
class ComponentWithSideDotButton : public juce::Component
{
public:
    ComponentWithSideDotButton()
    {
        addAndMakeVisible (component);
        addAndMakeVisible (dot);
        dot.getProperties().set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, OmbrelGeneralLookAndFeel::sideDot);
        dot.setClickingTogglesState (true);
    }

    void resized() override
    {
        const auto width = getWidth(), height = getHeight();
        const auto dotWidth = juce::jmin ((int) (0.66 * height), width);

        component.setBounds (0, 0, width, height);
        dot.setBounds (width - dotWidth, 0, dotWidth, height);
    }

    T component;
    juce::TextButton dot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentWithSideDotButton)
};
} // namespace ombrel
