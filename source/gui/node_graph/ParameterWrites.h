#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ombrel::node_graph::gui
{
/** The parameter's current value in its own units (a choice gives its index). */
float currentValueOf (const juce::RangedAudioParameter& parameter);

/** Sets a host parameter to a value in its own units (normalised through its range, notifying
    the host) unless it holds that value already. Null parameters are ignored. */
void setIfDifferent (juce::RangedAudioParameter* parameter, float value);

/** Opens or closes a change gesture on a parameter that may be null. */
void beginGesture (juce::RangedAudioParameter* parameter);
void endGesture (juce::RangedAudioParameter* parameter);
} // namespace ombrel::node_graph::gui
