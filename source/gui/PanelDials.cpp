/*
 * Holds the two colour sets that a panel's dials share, and the setup that every panel dial goes
 * through. setupStraightSlider makes the dial a child of the panel and configures it from its
 * descriptor. The dial's own look and feel then receives the fill colour and the panel's caption,
 * value and track colours. useWordValueFont switches a dial's value text and its typed entry to
 * the same light font together.
 */
#include "gui/PanelDials.h"

#include "gui/Palette.h"
#include "gui/controls/SliderSetup.h"

namespace ombrel::gui
{
const PanelDialColours& gateDialColours()
{
    // Built on the first call and returned by reference, so every dial of a panel reads one shared
    // instance.
    static const PanelDialColours colours { colours::dial_label_text, colours::dial_value_text, colours::dial_label_background };
    return colours;
}

const PanelDialColours& effectDialColours()
{
    static const PanelDialColours colours { colours::fx_dial_label_text, colours::fx_dial_value_text, colours::fx_dial_background };
    return colours;
}

void setUpPanelDial (juce::Component& panel, OmbrelRotaryControlStraight& dial,
                     const config::SliderDescriptor<float>& descriptor, juce::Colour fillColour,
                     const PanelDialColours& colours)
{
    setupStraightSlider (&panel, dial, descriptor);

    // Only this dial's own look and feel changes, so dials on the same panel can take different
    // fills.
    auto& lookAndFeel = dial.lookAndFeel;
    lookAndFeel.fillColour = fillColour;
    lookAndFeel.captionColour = colours.caption;
    lookAndFeel.valueColour = colours.value;
    lookAndFeel.trackColour = colours.track;
}

void useWordValueFont (OmbrelRotaryControlStraight& dial)
{
    // Value display and typed entry share one 17-pixel light font, so typed text matches the value
    // shown.
    const auto light = juce::Font (Fonts::light()).withHeight (17.0f);
    dial.lookAndFeel.valueFont = light;
    dial.setEntryFont (light);
}
} // namespace ombrel::gui
