/*
 * Drives a shown JUCE window with real X input by running xdotool as a child process for each
 * action. The constructor needs the component to have a peer already: it takes the native window
 * id from it, then waits until both JUCE and the X server report the window visible. Each public
 * action builds one command line, usually a move to a point followed by buttons or keys, and
 * passes it to run. run pumps the message loop while the tool works, because the window answers
 * the events only then. waitUntil supplies that pumping with a time limit, and every failure is
 * thrown as std::runtime_error.
 */
#include "support/RealInput.h"

#include "support/GuiTestSupport.h"

#include <stdexcept>

namespace test_support::gui
{
namespace
{
    constexpr int commandTimeoutMs = 20000;
    const char* const xdotool = "/usr/bin/xdotool";
} // namespace

// The condition is checked before any pumping, so one that already holds returns true at once.
// After each 5 ms slice it is checked again before the deadline is, so a condition that turns true
// during the last slice still passes.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        runMessageLoopFor (5);
    }
    return true;
}

bool RealInput::isAvailable()
{
    return juce::File (xdotool).existsAsFile();
}

RealInput::RealInput (juce::Component& topLevel)
    : window (topLevel)
{
    if (! isAvailable())
        throw std::runtime_error ("xdotool is missing: tools/install-deps.sh installs it");

    auto* peer = window.getPeer();
    if (peer == nullptr)
        throw std::runtime_error ("the component is not in a window: put it in a DesktopWindow first");

    // The peer's native handle is the X window id, written in decimal for xdotool's --window
    // option.
    windowId = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());

    // Mapped and viewable for the X server, not only for JUCE.
    if (! waitUntil ([this] { return window.isShowing(); }))
        throw std::runtime_error ("the window never showed");
    // The anchors make the whole window name match rather than a part of it; --sync makes the
    // search block until such a visible window exists.
    run ({ "search", "--sync", "--onlyvisible", "--name", "^" + window.getName() + "$" });
}

// run throws on failure, and the catch swallows it so the destructor itself never throws.
RealInput::~RealInput()
{
    // Park the pointer off every window, so no later test starts with it hovering.
    try { run ({ "mousemove", "639", "479" }); } catch (...) {}
}

juce::StringArray RealInput::moveArguments (const juce::Component& target, juce::Point<int> position) const
{
    // Converts from the target's coordinates to the top-level component's, since --window moves
    // relative to that window: a target at (10, 20) in the window and a point (5, 5) give (15,
    // 25).
    const auto inWindow = window.getLocalPoint (&target, position);
    // No --sync: it waits for a move, and a move to where the pointer already is never comes.
    // XTest events reach the server in order anyway.
    return { "mousemove", "--window", windowId, juce::String (inWindow.x), juce::String (inWindow.y) };
}

void RealInput::moveTo (const juce::Component& target, juce::Point<int> position)
{
    run (moveArguments (target, position));
}

void RealInput::click (const juce::Component& target, juce::Point<int> position, int count)
{
    auto arguments = moveArguments (target, position);
    // The click follows the move in the same command line, so the pointer is in place first; with
    // a count of 2 the clicks are 60 ms apart, as a double click.
    arguments.addArray ({ "click", "--repeat", juce::String (count), "--delay", "60", "1" });
    run (arguments);
}

void RealInput::wheel (const juce::Component& target, juce::Point<int> position, int notches)
{
    // Zero notches run no command and leave the pointer where it was.
    if (notches == 0)
        return;

    auto arguments = moveArguments (target, position);
    arguments.addArray ({ "click", "--repeat", juce::String (std::abs (notches)), "--delay", "60", notches > 0 ? "4" : "5" });
    run (arguments);
}

juce::StringArray RealInput::stepArguments (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps) const
{
    juce::StringArray arguments;

    for (int i = 1; i <= steps; ++i)
    {
        // Integer interpolation whose last step always lands exactly on `to`: from (0, 0) to (10,
        // 0) in 3 steps gives x = 3, 6, 10. With steps of 0 or less there are no moves at all.
        arguments.addArray (moveArguments (target, from + (to - from) * i / steps));
        // A 20 ms pause inside the tool between moves, so the window receives separate motion
        // events.
        arguments.addArray ({ "sleep", "0.02" });
    }

    return arguments;
}

void RealInput::drag (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps)
{
    // Press, moves and release go in one command line, so they reach the server in order without a
    // return to the test between them.
    auto arguments = moveArguments (target, from);
    arguments.addArray ({ "mousedown", "1" });
    arguments.addArray (stepArguments (target, from, to, steps));
    arguments.addArray ({ "mouseup", "1" });
    run (arguments);
}

void RealInput::press (const juce::Component& target, juce::Point<int> position)
{
    auto arguments = moveArguments (target, position);
    arguments.addArray ({ "mousedown", "1" });
    run (arguments);
}

void RealInput::moveInSteps (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps)
{
    run (stepArguments (target, from, to, steps));
}

void RealInput::release() { run ({ "mouseup", "1" }); }

void RealInput::keyDown (const juce::String& name) { run ({ "keydown", name }); }
void RealInput::keyUp (const juce::String& name) { run ({ "keyup", name }); }
void RealInput::key (const juce::String& name) { run ({ "key", name }); }
// "--" ends the options: the text may start with a minus sign.
void RealInput::typeText (const juce::String& text) { run ({ "type", "--delay", "30", "--", text }); }

void RealInput::run (const juce::StringArray& arguments)
{
    juce::StringArray command { xdotool };
    command.addArray (arguments);

    juce::ChildProcess process;
    // Standard output and error are captured so that the failure message can carry the tool's own
    // text.
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        throw std::runtime_error ("cannot start xdotool");

    // The window answers the X events only while its message loop runs.
    if (! waitUntil ([&process] { return ! process.isRunning(); }, commandTimeoutMs))
    {
        // The stuck process is killed before throwing, so it does not outlive the test.
        process.kill();
        throw std::runtime_error ("xdotool did not finish: " + command.joinIntoString (" ").toStdString());
    }

    if (process.getExitCode() != 0)
        throw std::runtime_error ("xdotool failed: " + command.joinIntoString (" ").toStdString() + ": "
                                  + process.readAllProcessOutput().toStdString());
}
} // namespace test_support::gui
