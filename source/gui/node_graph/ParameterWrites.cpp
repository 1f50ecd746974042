/*
 * Small helpers for writing host parameters from the GUI. setIfDifferent compares in the
 * parameter's own units through currentValueOf and writes only on a change, and the gesture pair
 * brackets such writes; all of them accept null.
 */
#include "gui/node_graph/ParameterWrites.h"

namespace ombrel::node_graph::gui
{
float currentValueOf (const juce::RangedAudioParameter& parameter)
{
    // The typed getters read the exact value; the normalised round trip can be off by an ulp.
    if (auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floatParameter->get();

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return static_cast<float> (choice->getIndex());

    return parameter.convertFrom0to1 (parameter.getValue());
}

void setIfDifferent (juce::RangedAudioParameter* parameter, float value)
{
    // The comparison is exact: a write of the value already held is skipped, so the host gets no
    // redundant notification.
    if (parameter != nullptr && currentValueOf (*parameter) != value)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void beginGesture (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->beginChangeGesture();
}

void endGesture (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->endChangeGesture();
}
} // namespace ombrel::node_graph::gui
