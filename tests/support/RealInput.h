#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** End-to-end input: real X events from Debian's xdotool, sent through the X server to a window of
    this process, as a person's mouse sends them. The test shows the window (a DesktopWindow), drives
    it with RealInput while the message loop runs, then reads the result from the host's side
    (parameters, state). No fixed sleeps: every step waits for a condition, with a time limit.

    Each pointer action raises the window, moves the pointer and waits until the window has seen
    it arrive, then presses, and returns only when the window has handled every press and release
    it sent: the next step never races the last one, however slow the machine is. Keys wait for
    the window to hold the X keyboard focus. One RealInput per X display drives the pointer at a
    time, across processes: a second one waits for the first to finish. */
namespace test_support::gui
{
/** Runs the message loop until the condition holds or the time is up; returns the condition. The
    default limit is generous because a busy machine may be slow: a condition that comes true
    returns at once. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000);

class RealInput
{
public:
    /** Waits until the X server shows the window, raised and focused; throws if xdotool is
        missing, the window never shows or another RealInput on this display never finishes. */
    explicit RealInput (juce::Component& topLevel);
    ~RealInput();

    static bool isAvailable();

    void moveTo (const juce::Component& target, juce::Point<int> position);
    /** `count` presses at one spot; 2 is a double-click, and throws if the window saw no pairing. */
    void click (const juce::Component& target, juce::Point<int> position, int count = 1);
    /** Turns the wheel over a point by whole notches: positive away from the user (up), negative
        towards. X sends each notch as a click of button 4 (up) or 5 (down). */
    void wheel (const juce::Component& target, juce::Point<int> position, int notches);
    /** Presses at `from`, moves to `to` in `steps` moves, releases. */
    void drag (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps = 8);

    /** The left button alone, for drags that change keys on the way (Shift for a fine drag). */
    void press (const juce::Component& target, juce::Point<int> position);
    void moveInSteps (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps = 8);
    void release();

    /** Keys by their X names ("shift", "Return", "BackSpace"), to the window with the keyboard
        focus: a DesktopWindow takes it when it opens, as a window manager would give it. */
    void keyDown (const juce::String& key);
    void keyUp (const juce::String& key);
    void key (const juce::String& key);
    void typeText (const juce::String& text);

private:
    struct Watcher;

    juce::Point<int> inWindow (const juce::Component& target, juce::Point<int> position) const;
    juce::StringArray moveArguments (juce::Point<int> windowPosition) const;
    juce::StringArray stepArguments (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps) const;
    /** Raises the window, moves the pointer there and waits until the window has seen it there. */
    void arriveAt (juce::Point<int> windowPosition);
    void ensureKeyboardFocus();
    /** Runs one xdotool command line while the message loop runs; throws when it fails. */
    void run (const juce::StringArray& arguments);
    /** Waits for the condition with the command time limit; throws `what` when it never holds. */
    void expect (const std::function<bool()>& condition, const juce::String& what);

    juce::Component& window;
    juce::String windowId;
    std::unique_ptr<juce::InterProcessLock> pointerLock;
    std::unique_ptr<Watcher> watcher;
};
} // namespace test_support::gui
