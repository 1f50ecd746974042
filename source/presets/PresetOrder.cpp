/*
 * Orders two names by JUCE's natural comparison, ignoring case, and falls back to byte order, so
 * two different names never tie.
 */
#include "presets/PresetOrder.h"

#include <juce_core/juce_core.h>

namespace ombrel::presets
{
bool comesBefore (const std::string& name, const std::string& otherName)
{
    const auto asText = [] (const std::string& bytes) { return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())); };
    const auto natural = asText (name).compareNatural (asText (otherName), false);
    return natural != 0 ? natural < 0 : name < otherName;
}
} // namespace ombrel::presets
