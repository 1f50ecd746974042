#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Shared pieces of the controls' typed number entries. */
namespace ombrel::gui::number_entry
{
/** What an entry accepts: at most 6 characters, digits, point and minus. */
juce::TextEditor::InputFilter* createInputFilter();

/** The entries' common colours: frame and background in a fully transparent colour, white
    highlight at alpha 73 (hex). */
void setTransparentFrame (juce::TextEditor& editor, juce::Colour transparent = juce::Colours::transparentWhite);

/** The value with exactly `decimals` digits after the point, halves rounded away from zero
    (350.25 gives 350.3); with `decimals` below 1 the nearest integer. */
juce::String formatNumber (double value, int decimals);

/** Sets a host parameter to a value in its own unit, limited to its range, and tells the host (no
    change gesture: a typed entry is one edit). Values that are not numbers leave it unchanged. */
void setParameterFromRealValue (juce::RangedAudioParameter& parameter, float value);
} // namespace ombrel::gui::number_entry
