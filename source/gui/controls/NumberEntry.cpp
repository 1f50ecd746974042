/*
 * Supplies what the controls' typed number entries share: an input filter, transparent editor
 * colours, fixed-decimal formatting, and writing a typed number into a host parameter.
 * setParameterFromRealValue limits the number in the parameter's own unit and normalises only at
 * the end. As a result, a non-numeric entry, or a conversion that gives no finite result, never
 * reaches the host.
 */
#include "gui/controls/NumberEntry.h"

#include <cmath>

namespace ombrel::gui::number_entry
{
juce::TextEditor::InputFilter* createInputFilter()
{
    // The filter checks only length and characters, not their order.
    return new juce::TextEditor::LengthAndCharacterRestriction (6, "-.0987654321");
}

void setTransparentFrame (juce::TextEditor& editor, juce::Colour transparent)
{
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x73));
    editor.setColour (juce::TextEditor::outlineColourId, transparent);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    editor.setColour (juce::TextEditor::backgroundColourId, transparent);
}

juce::String formatNumber (double value, int decimals)
{
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (decimals < 1)
        return juce::String ((juce::int64) std::llround (value));

    const auto scale = std::pow (10.0, decimals);
    // Example: 350.25 with 1 decimal: 3502.5 rounds to 3503, which divides back to 350.3. Likewise
    // -0.04 rounds to -0.
    const auto rounded = std::round (value * scale) / scale;
    // JUCE would print a rounded -0 as "-0.0".
    return juce::String (rounded == 0.0 ? 0.0 : rounded, decimals);
}

void setParameterFromRealValue (juce::RangedAudioParameter& parameter, float value)
{
    // jlimit would pass a NaN through unchanged, so it is rejected first.
    if (std::isnan (value))
        return;

    const auto& range = parameter.getNormalisableRange();
    // Limit in the parameter's own unit first: a logarithmic range has no 0...1 value for a
    // number at or below zero.
    const auto limited = juce::jlimit (range.start, range.end, value);
    const auto normalised = range.convertTo0to1 (limited);

    // A conversion that yields an infinite or NaN value is dropped; the final jlimit keeps
    // rounding error inside 0 to 1.
    if (std::isfinite (normalised))
        parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
}
} // namespace ombrel::gui::number_entry
