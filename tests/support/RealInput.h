#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** End-to-end input: real X events from Debian's xdotool, sent through the X server to a window of
    this process, as a person's mouse sends them. The test shows the window (a DesktopWindow), drives
    it with RealInput while the message loop runs, then reads the result from the host's side
    (parameters, state). No fixed sleeps: every step waits for a condition, with a time limit. */
namespace test_support::gui
{
/** Runs the message loop until the condition holds or the time is up; returns the condition.
    The limit is generous because a sanitizer build on a busy machine answers many times slower;
    a passing wait returns as soon as its condition holds. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000);

class RealInput
{
public:
    /** Waits until the X server shows the window; throws if xdotool is missing or it never shows. */
    explicit RealInput (juce::Component& topLevel);
    ~RealInput();

    static bool isAvailable();

    void moveTo (const juce::Component& target, juce::Point<int> position);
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
    juce::StringArray moveArguments (const juce::Component& target, juce::Point<int> position) const;
    juce::StringArray stepArguments (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps) const;
    /** Runs one xdotool command line while the message loop runs; throws when it fails. */
    void run (const juce::StringArray& arguments);

    juce::Component& window;
    juce::String windowId;
};
} // namespace test_support::gui
