#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** The editor's background: 1350 x 1290 (three times the natural size), opaque.

    The editor draws it scaled by a third with bilinear sampling, which at the natural size
    picks the middle pixel of every 3 x 3 block. Everything on the natural pixel grid (regions,
    frames, grid lines) is therefore drawn sharp; text and curves are box-filtered over each
    block first, so that the picked pixel carries their antialiasing. */
juce::Image renderBackground();
} // namespace artwork
