#pragma once

#include "core/Config.h"
#include "gui/controls/OmbrelRotaryControlStraight.h"
#include "gui/controls/OmbrelSlider.h"

#include <memory>

namespace ombrel::gui
{
/** Sets a dial up from its parameter's descriptor (caption, fonts, unit, decimals, where the fill
    starts, the parameter's own value text) and adds it to `parent`, visible. The panel then sets
    the colours. */
void setupStraightSlider (juce::Component* parent, OmbrelRotaryControlStraight& control,
                          const ombrel::config::SliderDescriptor<float>& descriptor);

/** Sets a bar slider up from its parameter's descriptor (fonts, caption, colours, unit) and binds
    it to the parameter; the caller keeps the attachment for as long as the slider lives. */
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    setupBarSlider (OmbrelSlider& slider, const ombrel::config::SliderDescriptor<float>& descriptor,
                    juce::AudioProcessorValueTreeState& parameters);
} // namespace ombrel::gui
