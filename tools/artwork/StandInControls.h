#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** Rough stand-ins of the editor's components in the gate tab (captions, dials, bars, meter,
    gate view, lines, preset bar), drawn in natural pixels with the palette's colours and fonts.
    They only serve to judge the background's contrast and alignment before the real editor
    exists; they are not the components' drawing. */
void paintStandInControls (juce::Graphics& g);
} // namespace artwork
