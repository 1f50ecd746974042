#pragma once

#include "core/Config.h"
#include "gui/controls/OmbrelRotaryControlStraight.h"

namespace ombrel::gui
{
/** Every dial of the three panels has this size. */
constexpr int panelDialWidth = 71, panelDialHeight = 47;

/** A dial's caption, value text and track colours, shared by all dials of a panel. */
struct PanelDialColours
{
    juce::Colour caption, value, track;
};

/** The gate panel's colours, and those of the Dynamics and Debleed panels. */
const PanelDialColours& gateDialColours();
const PanelDialColours& effectDialColours();

/** Sets a dial up from its parameter's descriptor as a child of the panel, then colours it. */
void setUpPanelDial (juce::Component& panel, OmbrelRotaryControlStraight& dial,
                     const config::SliderDescriptor<float>& descriptor, juce::Colour fillColour,
                     const PanelDialColours& colours);

/** Dials whose values read as words ("auto", "gentle") show them, and take them, in the light cut. */
void useWordValueFont (OmbrelRotaryControlStraight& dial);

/** The dim arguments of a dial that draws dimmed while its value is 0, and of one that never does. */
constexpr double dimValueZero = 0.0, dimValueNever = 50.0;
} // namespace ombrel::gui
