#pragma once

#include <juce_graphics/juce_graphics.h>

namespace test_support
{
/** What the X server shows of a window, child windows included: the pixels a person sees, also
    where another toolkit or another copy of JUCE (a hosted plug-in's editor, embedded through
    XEmbed) draws them. `window` is the X window ID (a peer's native handle); `area` is in the
    window's pixels and is clipped to it. Returns an invalid image when there is no display or the
    window is not mapped. */
juce::Image grabWindow (unsigned long window, juce::Rectangle<int> area);

/** The window's size on the X server, empty when it is unknown. */
juce::Rectangle<int> windowBounds (unsigned long window);

/** The number of windows on the X server's screen, hidden ones included (-1 without a display).
    A window that outlives the interface it belonged to shows up here. */
int countWindowsOnScreen();
} // namespace test_support
