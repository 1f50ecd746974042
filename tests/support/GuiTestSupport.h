#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Helpers for in-process editor tests. They run under Xvfb (the test command starts it): the
    component under test sits in a real top-level window, and mouse events travel through that
    window's peer, the same path the X server's events take, so hit tests, mouse capture during a
    drag, double-click recognition and modifier keys behave as they do for a user. */
namespace test_support::gui
{
/** Delivers the messages already waiting on the message queue (asynchronous updates, posted
    calls, repaints), at most `maxMessages` of them. */
void dispatchPendingMessages (int maxMessages = 500);

/** Keeps delivering messages for about `milliseconds` (timers fire meanwhile). */
void runMessageLoopFor (int milliseconds);

/** Puts a component on the desktop as a top-level window of the given size for the lifetime of
    this object, and takes it off again. The window gets the keyboard focus, as a window manager
    would give it to a new window. */
class DesktopWindow
{
public:
    DesktopWindow (juce::Component& content, int width, int height);
    ~DesktopWindow();

    juce::ComponentPeer& peer() const;
    juce::Component& content() const noexcept { return window; }

private:
    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (DesktopWindow)
};

/** A mouse that sends its events through a top-level window's peer. It keeps its own clock, so
    two presses count as a double-click only when `doubleClick` means them to: every other press
    starts well after the last one. Positions are given in the coordinates of any component inside
    the window (transforms are taken into account). */
class Pointer
{
public:
    explicit Pointer (juce::Component& topLevel);
    ~Pointer();

    void moveTo (const juce::Component& target, juce::Point<float> position);
    void press (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys = {});
    /** Moves with the button held; `keys` may change in the middle of a drag (Shift for a fine drag). */
    void dragTo (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys = {});
    /** Drags in `steps` equal moves, as a hand would. */
    void dragInSteps (const juce::Component& target, juce::Point<float> to, int steps, juce::ModifierKeys keys = {});
    void release();

    void click (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys = {});
    void rightClick (const juce::Component& target, juce::Point<float> position);
    void doubleClick (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys = {});
    /** One wheel notch is a deltaY of 1/8 at JUCE's scale; pass the delta as a host would. */
    void wheel (const juce::Component& target, juce::Point<float> position, float deltaY, float deltaX = 0.0f);
    /** Moves the pointer off the window, so hover states end. */
    void leave();

    /** Lets time pass on the pointer's clock (not on the wall clock). */
    void pause (int milliseconds) noexcept { clock += milliseconds; }

private:
    juce::Point<float> inWindow (const juce::Component& target, juce::Point<float> position) const;
    void send (juce::Point<float> windowPosition, juce::ModifierKeys mods);

    juce::Component& window;
    juce::int64 clock;
    juce::Point<float> current;
    juce::ModifierKeys buttons;
};

/** Sends a key press through the window's peer to the component with keyboard focus. */
bool pressKey (juce::Component& topLevel, const juce::KeyPress& key);
/** Types text character by character, then nothing else (no Return). */
void typeText (juce::Component& topLevel, const juce::String& text);

/** The first component of type T among the descendants of `parent` (depth first), or null. */
template <typename T>
T* findDescendant (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* found = findDescendant<T> (*child))
            return found;
    }
    return nullptr;
}

/** What the component draws, at its natural size (scale 1), as an ARGB image. */
juce::Image snapshotOf (juce::Component& component);

/** True if each of the colour's channels (alpha included) lies within `tolerance` of the other's. */
bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2);

/** The smallest rectangle holding every pixel of the area whose alpha exceeds `minimumAlpha`
    (empty when there is none). Without an area, the whole image. */
juce::Rectangle<int> inkBounds (const juce::Image& image, int minimumAlpha = 0, juce::Rectangle<int> area = {});

/** The number of pixels where two images of the same size differ by more than `tolerance` in any
    channel; every pixel counts when the sizes differ. */
int countDifferingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 2);

/** The highest alpha in the area. */
int maximumAlpha (const juce::Image& image, juce::Rectangle<int> area);
} // namespace test_support::gui
