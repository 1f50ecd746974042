/*
 * Reads X windows over a libX11 connection of its own, loaded with dlopen: it counts the windows
 * in the tree, reports a window's size and copies a region of a window's pixels into a JUCE image.
 * Each request runs with a do-nothing error handler swapped in around syncs, so a window that has
 * vanished yields an empty or failed result instead of ending the program. Without libX11 or a
 * display, the public functions return -1 or an empty value.
 */
#include "support/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace test_support
{
namespace
{
// libX11 is loaded at run time, as JUCE itself loads it: the test programs do not link it.
struct X11
{
    X11()
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        // Without the library every pointer and the display stay null, so usable() is false.
        if (library == nullptr)
            return;

        openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (library, "XOpenDisplay"));
        getImage = reinterpret_cast<decltype (getImage)> (dlsym (library, "XGetImage"));
        getWindowAttributes = reinterpret_cast<decltype (getWindowAttributes)> (dlsym (library, "XGetWindowAttributes"));
        setErrorHandler = reinterpret_cast<decltype (setErrorHandler)> (dlsym (library, "XSetErrorHandler"));
        sync = reinterpret_cast<decltype (sync)> (dlsym (library, "XSync"));
        queryTree = reinterpret_cast<decltype (queryTree)> (dlsym (library, "XQueryTree"));
        rootWindow = reinterpret_cast<decltype (rootWindow)> (dlsym (library, "XDefaultRootWindow"));
        free = reinterpret_cast<decltype (free)> (dlsym (library, "XFree"));

        // The display is opened only when every symbol resolved, so usable() also vouches for all
        // the pointers; a null name selects the display from the DISPLAY environment variable.
        if (openDisplay != nullptr && getImage != nullptr && getWindowAttributes != nullptr && setErrorHandler != nullptr && sync != nullptr
            && queryTree != nullptr && rootWindow != nullptr && free != nullptr)
            display = openDisplay (nullptr);
    }

    bool usable() const noexcept { return display != nullptr; }

    void* library = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    Status (*getWindowAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    Window (*rootWindow) (Display*) = nullptr;
    int (*free) (void*) = nullptr;
};

X11& x11()
{
    // One connection of its own for the program's lifetime (kept reachable for leak checkers).
    static X11 instance;
    return instance;
}

// Returning 0 discards the error.
int ignoreErrors (Display*, XErrorEvent*) { return 0; }

/** Runs a request with X errors ignored (a window destroyed meanwhile is not a test failure here:
    the caller sees an invalid result and reports it). JUCE installs its own handler on its own
    connection; this one is swapped in only for the request. */
template <typename Request>
auto withErrorsIgnored (Request&& request)
{
    auto& x = x11();
    // The first sync delivers errors from earlier requests to the previous handler. The second
    // forces this request's errors to arrive while ignoreErrors is installed.
    x.sync (x.display, False);
    const auto previous = x.setErrorHandler (ignoreErrors);
    auto result = request();
    x.sync (x.display, False);
    x.setErrorHandler (previous);
    return result;
}

bool attributesOf (unsigned long window, XWindowAttributes& attributes)
{
    return withErrorsIgnored ([&] { return x11().getWindowAttributes (x11().display, (Window) window, &attributes) != 0; });
}
int countWindowsBelow (Window parent)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int numChildren = 0;
    // A failed query counts as no windows below.
    if (! withErrorsIgnored ([&] { return x11().queryTree (x11().display, parent, &root, &parentOfParent, &children, &numChildren) != 0; }))
        return 0;

    // Children plus all their descendants, found recursively; the window passed in is not counted.
    int count = (int) numChildren;
    for (unsigned int i = 0; i < numChildren; ++i)
        count += countWindowsBelow (children[i]);

    // XQueryTree allocates the child array, which must be released with XFree.
    if (children != nullptr)
        x11().free (children);
    return count;
}
} // namespace

int countWindowsOnScreen()
{
    if (! x11().usable())
        return -1;

    return countWindowsBelow (x11().rootWindow (x11().display));
}

juce::Rectangle<int> windowBounds (unsigned long window)
{
    if (! x11().usable() || window == 0)
        return {};

    XWindowAttributes attributes {};
    if (! attributesOf (window, attributes))
        return {};

    // Only the size is returned, with the origin at (0, 0).
    return { attributes.width, attributes.height };
}

juce::Image grabWindow (unsigned long window, juce::Rectangle<int> area)
{
    if (! x11().usable() || window == 0)
        return {};

    XWindowAttributes attributes {};
    // Unmapped or unviewable windows give an empty image, since their contents cannot be read.
    if (! attributesOf (window, attributes) || attributes.map_state != IsViewable)
        return {};

    // The area is clipped to the window: a 400 x 200 window and an area at (350, 150) of 100 x 100
    // leave 50 x 50.
    const auto clipped = area.getIntersection ({ attributes.width, attributes.height });
    if (clipped.isEmpty())
        return {};

    auto* image = withErrorsIgnored ([&] {
        return x11().getImage (x11().display, (Window) window, clipped.getX(), clipped.getY(), (unsigned) clipped.getWidth(),
                               (unsigned) clipped.getHeight(), AllPlanes, ZPixmap);
    });
    if (image == nullptr)
        return {};

    juce::Image result (juce::Image::ARGB, clipped.getWidth(), clipped.getHeight(), false);
    const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < clipped.getHeight(); ++y)
        for (int x = 0; x < clipped.getWidth(); ++x)
        {
            // XGetPixel and XDestroyImage are macros calling through the image's own function
            // table, so they work without linking libX11.
            const auto value = XGetPixel (image, x, y);
            // Shifts the mask and the masked value down to the mask's lowest bit, then scales to
            // 0..255. For a mask of 0xF800, the mask becomes 31, so a field of 31 gives 255 and 16
            // gives 131.
            const auto channel = [value] (unsigned long mask) {
                if (mask == 0)
                    return (juce::uint8) 0;
                auto shifted = value & mask;
                while ((mask & 1) == 0)
                {
                    mask >>= 1;
                    shifted >>= 1;
                }
                return (juce::uint8) (shifted * 255 / mask);
            };
            // Colour built from three components is fully opaque.
            pixels.setPixelColour (x, y, juce::Colour (channel (image->red_mask), channel (image->green_mask), channel (image->blue_mask)));
        }

    XDestroyImage (image);
    return result;
}
} // namespace test_support
