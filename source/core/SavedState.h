#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace ombrel::saved_state
{
/** Bounds on a saved state's text. A saved state is a few kilobytes, nests two levels (the root
    and its entries) and has fewer than a hundred elements of a few attributes each. */
namespace limits
{
    constexpr size_t maximumTextBytes = 64 * 1024;
    constexpr int maximumDepth = 4;
    constexpr int maximumElements = 1024;
    constexpr size_t maximumAttributes = 64;   ///< per element
}

/** The XML document inside saved state data (magic "VC2!", little-endian length, UTF-8 text), or
    nullptr when the data is too short, has another magic or a length of 0 or less, or its text is
    not a complete XML document or repeats an attribute within an element. A text beyond the
    bounds above is refused before it is parsed, and so is markup JUCE never writes: references
    other than the five named ones and character references, document types, and processing
    instructions other than the leading declaration. At most the bytes given are read; byte
    sequences that are not UTF-8 are replaced by U+FFFD before parsing. */
std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes);

/** A copy of a state's document with only what the plug-in knows: the root's editor scale, the
    first "NonAudioParameters" child with the editor-only values, and for each parameter the
    first child whose "id" names it, with its "id" and "value". Anything else would only be
    saved again. */
std::unique_ptr<juce::XmlElement> keepKnown (const juce::XmlElement& root, const std::function<bool (const juce::String&)>& isParameterId);

/** The tree to restore from saved state data, in its live form (see convertForRestoring), or an
    invalid tree when the data is not a state (see readXml). */
juce::ValueTree readState (const void* data, int sizeInBytes, const std::function<bool (const juce::String&)>& isParameterId);

/** Bit i is set when entry i (0 to 5) of the node selection array reads true; 0 for a non-array. */
int selectionMaskOf (const juce::var& selection);

/** Six entries: true where the mask's bit is set, void (reads false) elsewhere. Higher bits are ignored. */
juce::var selectionFromMask (int mask);

/** Turns a copy of the live tree into its saved form: the node selection becomes an int mask. */
void convertForSaving (juce::ValueTree& copy);

/** Turns a tree read from saved data into the live form: the editor-only child exists and the
    node selection is an array again. */
void convertForRestoring (juce::ValueTree& tree);
} // namespace ombrel::saved_state
