#include "support/WindowManagerAtoms.h"

#include <dlfcn.h>
#include <initializer_list>

namespace test_support
{
void createWindowManagerAtoms()
{
    // libX11 is loaded at run time, as JUCE itself loads it: the test programs do not link it.
    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return;

    using Display = void;
    using OpenDisplay = Display* (*) (const char*);
    using InternAtom = unsigned long (*) (Display*, const char*, int);

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));

    if (openDisplay != nullptr && internAtom != nullptr)
    {
        // Kept in a static so that leak checkers see it as reachable.
        static Display* display = openDisplay (nullptr);

        if (display != nullptr)
        {
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                "WM_STATE", "WM_CHANGE_STATE" })
                internAtom (display, name, 0);

            // The connection stays open until the program ends: an X server without a window
            // manager resets when its last client disconnects, and a reset forgets the atoms.
        }
    }
}
} // namespace test_support
