#pragma once

namespace test_support
{
/** A bare X server (Xvfb without a window manager) lacks atoms that every desktop's window manager
    creates, such as "WM_PROTOCOLS"; JUCE looks them up without creating them and then sets a window
    property with a null atom, which the X server answers with a fatal BadAtom error. Creating them
    first gives JUCE the server it expects. Call before JUCE opens its display; without a display
    (or without libX11) this does nothing. */
void createWindowManagerAtoms();
} // namespace test_support
