/*
 * Drives editor tests through a real window. DesktopWindow puts a component on the desktop and
 * gives it focus, and Pointer, pressKey and typeText then feed mouse and key events into that
 * window's peer, so the top-level component must already be in a DesktopWindow or peerOf throws.
 * Pointer keeps a private clock, the last position and the held buttons, stepping the clock on
 * every event and jumping it before each fresh press so that only doubleClick pairs two presses.
 * The message-pump functions let queued updates and timers run between steps, and the image
 * helpers snapshot, compare and measure what components drew.
 */
#include "support/GuiTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#if JUCE_LINUX
namespace juce
{
// JUCE's own Linux message pump, as its plug-in wrappers use it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace test_support::gui
{
void dispatchPendingMessages (int maxMessages)
{
#if JUCE_LINUX
    // Dispatches one message at a time until the queue reports nothing pending or maxMessages have
    // gone; all the work is in the condition. Off Linux nothing is dispatched.
    for (int i = 0; i < maxMessages && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
#else
    juce::ignoreUnused (maxMessages);
#endif
}

void runMessageLoopFor (int milliseconds)
{
    // Measured on the high-resolution millisecond counter, so the loop lasts about as long as
    // asked however many messages arrive.
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
#if JUCE_LINUX
        // Sleeps 1 ms only when the queue is empty, so waiting does not spin and a busy queue is
        // drained without delay.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
#else
        juce::Thread::sleep (1);
#endif
    }
}

namespace
{
// Far more than JUCE's double-click timeout (400 ms): presses this far apart never pair up.
constexpr int separateClicksMs = 2000;
// Clock step for each ordinary event, so event times always increase and a second press sent this
// soon stays inside the double-click timeout.
constexpr int stepMs = 16;

juce::ComponentPeer& peerOf (juce::Component& window)
{
    // A component has a peer only while it is on the desktop, which is what DesktopWindow
    // arranges.
    auto* peer = window.getPeer();
    if (peer == nullptr)
        throw std::runtime_error ("the component is not in a window: put it in a DesktopWindow first");
    return *peer;
}
} // namespace

//==============================================================================
DesktopWindow::DesktopWindow (juce::Component& content, int width, int height)
    : window (content)
{
    // Without an X server there is no window to put anything in: the test command runs the
    // suite under xvfb-run.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        throw std::runtime_error ("no display: run the editor tests under xvfb-run");

    // Bounds and opacity are set before addToDesktop, so the peer starts at the requested size.
    window.setBounds (0, 0, width, height);
    window.setOpaque (true);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    // The X server has no window manager to focus a new window, as a desktop would; without focus,
    // JUCE refuses keyboard focus to components and closes pop-up menus at once.
    peer().grabFocus();
    // Lets the messages raised by showing and focusing the window run before the constructor
    // returns, so a test starts after them.
    dispatchPendingMessages();
}

DesktopWindow::~DesktopWindow()
{
    // The content is only referenced, so it is taken off the desktop here; the messages this
    // raises are delivered now rather than during a later test.
    window.removeFromDesktop();
    dispatchPendingMessages();
}

juce::ComponentPeer& DesktopWindow::peer() const
{
    return peerOf (window);
}

//==============================================================================

Pointer::Pointer (juce::Component& topLevel)
    : window (topLevel),
      clock (juce::Time::currentTimeMillis())
{
}

Pointer::~Pointer()
{
    // Releases a button still held, so the component under it does not stay in a drag after the
    // test.
    if (buttons.isAnyMouseButtonDown())
        release();

    // send sets the global modifiers on every event; clearing them keeps a later test from seeing
    // stale buttons or keys.
    juce::ModifierKeys::currentModifiers = {};
}

juce::Point<float> Pointer::inWindow (const juce::Component& target, juce::Point<float> position) const
{
    // Converts from the target's coordinates to the top-level window's, through any transforms in
    // between.
    return window.getLocalPoint (&target, position);
}

void Pointer::send (juce::Point<float> windowPosition, juce::ModifierKeys mods)
{
    // Every event moves the clock by stepMs, and current remembers the position for release and
    // dragInSteps.
    clock += stepMs;
    current = windowPosition;
    // As the X event handler does before it hands an event to the peer: pop-up menus and
    // modifier checks read the global state, not the event's.
    juce::ModifierKeys::currentModifiers = mods;
    peerOf (window).handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, windowPosition, mods,
                                      juce::MouseInputSource::defaultPressure, 0.0f, clock);
}

void Pointer::moveTo (const juce::Component& target, juce::Point<float> position)
{
    send (inWindow (target, position), buttons);
}

void Pointer::press (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys)
{
    // Jumping the clock by separateClicksMs puts this press beyond the double-click timeout from
    // any earlier one.
    clock += separateClicksMs;
    const auto at = inWindow (target, position);
    send (at, keys); // arrive first, so enter and hover happen as they would
    // The held state is the caller's keyboard modifiers plus the left button; release later
    // removes only the button.
    buttons = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
    send (at, buttons);
}

void Pointer::dragTo (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys)
{
    // Keeps whichever mouse buttons are held and takes the keyboard modifiers from keys, so Shift
    // can be added or dropped mid-drag; with no button held this is a plain move.
    buttons = keys.withFlags (buttons.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);
    send (inWindow (target, position), buttons);
}

void Pointer::dragInSteps (const juce::Component& target, juce::Point<float> to, int steps, juce::ModifierKeys keys)
{
    const auto from = current;
    const auto end = inWindow (target, to);

    // Linear steps from the last position: from (0, 0) to (100, 0) in 4 steps moves to 25, 50, 75
    // and 100. The points are already in window coordinates, hence the window as target; 0 or
    // fewer steps send nothing.
    for (int i = 1; i <= steps; ++i)
        dragTo (window, from + (end - from) * ((float) i / (float) steps), keys);
}

void Pointer::release()
{
    buttons = buttons.withoutMouseButtons();
    // Sent at the last position and keeping any keyboard modifiers, so the up event lands where
    // the press or drag ended.
    send (current, buttons);
}

void Pointer::click (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys)
{
    press (target, position, keys);
    release();
}

void Pointer::rightClick (const juce::Component& target, juce::Point<float> position)
{
    // Same shape as press, but with the right button and no keyboard modifiers.
    clock += separateClicksMs;
    const auto at = inWindow (target, position);
    send (at, {});
    buttons = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    send (at, buttons);
    release();
}

void Pointer::doubleClick (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys)
{
    // The click leaves the clock only stepMs per event ahead, and no separateClicksMs jump comes
    // before the second press, which is what pairs the two.
    click (target, position, keys);
    const auto at = inWindow (target, position);
    buttons = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
    send (at, buttons); // second press within the timeout, same place
    release();
}

void Pointer::wheel (const juce::Component& target, juce::Point<float> position, float deltaY, float deltaX)
{
    const auto at = inWindow (target, position);
    // A move to the position first, so the wheel goes to the component under the pointer.
    send (at, buttons);

    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    // All flags false describe a plain notched wheel, not a smooth or inertial scroll.
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    clock += stepMs;
    peerOf (window).handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, clock, details);
}

void Pointer::leave()
{
    // A point off the window, whose bounds start at (0, 0), so the component under the old
    // position gets its exit.
    send ({ -100.0f, -100.0f }, buttons);
}

//==============================================================================
bool pressKey (juce::Component& topLevel, const juce::KeyPress& key)
{
    // Returns whether the peer's key handling consumed the key.
    return peerOf (topLevel).handleKeyPress (key);
}

void typeText (juce::Component& topLevel, const juce::String& text)
{
    // Each character becomes a key press with that character as both key code and text, without
    // modifiers; whether each one was handled is ignored.
    for (auto character : text)
        pressKey (topLevel, juce::KeyPress ((int) character, juce::ModifierKeys(), character));
}

juce::Image snapshotOf (juce::Component& component)
{
    // Children are included, and the image is converted to ARGB so alpha can be read for every
    // pixel.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
        .convertedToFormat (juce::Image::ARGB);
}

bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Each channel is compared separately: with tolerance 2, 100 matches 102 but not 103.
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    return near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha());
}

juce::Rectangle<int> inkBounds (const juce::Image& image, int minimumAlpha, juce::Rectangle<int> area)
{
    // An empty area means the whole image; any other area is clipped to it.
    area = area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());
    // The bounds start inverted, each edge beyond its opposite, so the first inked pixel sets all
    // four; if none is found, right never rises above left.
    int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // Strictly above minimumAlpha: with the default 0 any non-transparent pixel counts,
            // and a lone pixel at (3, 4) gives a 1-by-1 rectangle at (3, 4).
            if (image.getPixelAt (x, y).getAlpha() > minimumAlpha)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }
        }
    }

    return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

int countDifferingPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Both images start at (0, 0), so different bounds mean different sizes, and then the larger
    // pixel count is returned.
    if (a.getBounds() != b.getBounds())
        return std::max (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());

    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! coloursMatch (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                ++differing;

    return differing;
}

int maximumAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int highest = 0;
    // Unlike inkBounds, an empty area is not the whole image: it clips to nothing and the result
    // is 0.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            highest = std::max (highest, (int) image.getPixelAt (x, y).getAlpha());

    return highest;
}
} // namespace test_support::gui
