#include "support/RealInput.h"

#include "support/GuiTestSupport.h"

#include <stdexcept>
#include <typeinfo>

namespace test_support::gui
{
namespace
{
    constexpr int commandTimeoutMs = 20000;
    // Another test driving the pointer on the same display (ctest -j) finishes within this.
    constexpr int pointerLockTimeoutMs = 5 * 60 * 1000;
    const char* const xdotool = "/usr/bin/xdotool";

    juce::String pointerLockName()
    {
        auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", ":0");
        return "sorvanta-real-input-" + juce::File::createLegalFileName (display.replaceCharacter (':', '_'));
    }
} // namespace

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

//==============================================================================
/** What the window has handled of the pointer so far, from the events JUCE delivers to it and
    its children: proof that an X event reached this window and not one above it. */
struct RealInput::Watcher : juce::MouseListener
{
    explicit Watcher (juce::Component& w) : window (w) { window.addMouseListener (this, true); }
    ~Watcher() override { window.removeMouseListener (this); }

    void mouseEnter (const juce::MouseEvent& e) override { note ("enter", e); }
    void mouseExit (const juce::MouseEvent& e) override { note ("exit", e); }
    void mouseMove (const juce::MouseEvent& e) override { note ("move", e); }
    void mouseDrag (const juce::MouseEvent& e) override { note ("drag", e); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        note ("down", e);
        ++downs;
        clicksAtLastDown = e.getNumberOfClicks();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        note ("up", e);
        ++ups;
    }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override
    {
        note ("wheel", e);
        ++wheels;
    }

    /** The last events, oldest first, for a failure's message. */
    juce::String trail() const { return recent.joinIntoString ("; "); }

    bool isAt (juce::Point<int> position) const { return seen && last == position; }

    juce::Component& window;
    bool seen = false;
    juce::Point<int> last;
    int downs = 0, ups = 0, wheels = 0, clicksAtLastDown = 0;

private:
    void note (const char* kind, const juce::MouseEvent& e)
    {
        seen = true;
        last = e.getEventRelativeTo (&window).getPosition();

        recent.add (juce::String (kind) + " " + last.toString() + " on " + e.eventComponent->getName()
                    + (e.eventComponent->getName().isEmpty() ? juce::String (typeid (*e.eventComponent).name()) : juce::String()));
        if (recent.size() > 10)
            recent.remove (0);
    }

    juce::StringArray recent;
};

//==============================================================================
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

    windowId = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());

    // There is one pointer per X server: two tests moving it at once would steal each other's clicks.
    pointerLock = std::make_unique<juce::InterProcessLock> (pointerLockName());
    if (! pointerLock->enter (pointerLockTimeoutMs))
        throw std::runtime_error ("another test kept driving the pointer on this display");

    watcher = std::make_unique<Watcher> (window);

    // Mapped and viewable for the X server, not only for JUCE, and above every other window.
    if (! waitUntil ([this] { return window.isShowing(); }, commandTimeoutMs))
        throw std::runtime_error ("the window never showed");
    run ({ "windowmap", "--sync", windowId, "windowraise", windowId });
    ensureKeyboardFocus();
}

RealInput::~RealInput()
{
    // Park the pointer off every window, so no later test starts with it hovering.
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
    try { run ({ "mousemove", juce::String (screen.getRight() - 1), juce::String (screen.getBottom() - 1) }); }
    catch (...) {}
}

//==============================================================================
juce::Point<int> RealInput::inWindow (const juce::Component& target, juce::Point<int> position) const
{
    return window.getLocalPoint (&target, position);
}

juce::StringArray RealInput::moveArguments (juce::Point<int> windowPosition) const
{
    // No --sync: it waits for a move, and a move to where the pointer already is never comes.
    // The callers wait for the window to see the pointer instead.
    return { "mousemove", "--window", windowId, juce::String (windowPosition.x), juce::String (windowPosition.y) };
}

void RealInput::arriveAt (juce::Point<int> position)
{
    juce::StringArray arguments { "windowraise", windowId };

    if (! watcher->isAt (position))
    {
        // Through a neighbouring pixel: the last move then always ends at the spot, even when
        // the pointer was there already without the window knowing.
        arguments.addArray (moveArguments (position + juce::Point<int> (1, 0)));
        arguments.addArray (moveArguments (position));
    }

    run (arguments);
    expect ([this, position] { return watcher->isAt (position); },
            "the window never saw the pointer arrive at " + position.toString() + ": is another window above it?");
}

void RealInput::moveTo (const juce::Component& target, juce::Point<int> position)
{
    arriveAt (inWindow (target, position));
}

void RealInput::click (const juce::Component& target, juce::Point<int> position, int count)
{
    const auto at = inWindow (target, position);
    arriveAt (at);

    const auto expectedUps = watcher->ups + count;
    run ({ "click", "--repeat", juce::String (count), "--delay", "60", "1" });
    expect ([this, expectedUps] { return watcher->ups >= expectedUps; },
            "the window did not handle " + juce::String (count) + " click(s) at " + at.toString());

    // A machine too slow to send the second press within the double-click time sends two clicks.
    if (count > 1 && watcher->clicksAtLastDown < count)
        throw std::runtime_error ("the clicks at " + at.toString().toStdString() + " did not pair into a multiple click");
}

void RealInput::wheel (const juce::Component& target, juce::Point<int> position, int notches)
{
    if (notches == 0)
        return;

    arriveAt (inWindow (target, position));

    const auto expectedWheels = watcher->wheels + std::abs (notches);
    run ({ "click", "--repeat", juce::String (std::abs (notches)), "--delay", "60", notches > 0 ? "4" : "5" });
    expect ([this, expectedWheels] { return watcher->wheels >= expectedWheels; },
            "the window did not handle " + juce::String (std::abs (notches)) + " wheel notch(es)");
}

juce::StringArray RealInput::stepArguments (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps) const
{
    juce::StringArray arguments;

    for (int i = 1; i <= steps; ++i)
    {
        arguments.addArray (moveArguments (inWindow (target, from + (to - from) * i / steps)));
        arguments.addArray ({ "sleep", "0.02" });
    }

    return arguments;
}

void RealInput::drag (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps)
{
    arriveAt (inWindow (target, from));

    const auto expectedUps = watcher->ups + 1;
    const auto end = inWindow (target, to);
    juce::StringArray arguments { "mousedown", "1" };
    arguments.addArray (stepArguments (target, from, to, steps));
    arguments.addArray ({ "mouseup", "1" });
    run (arguments);
    expect ([this, expectedUps, end] { return watcher->ups >= expectedUps && watcher->isAt (end); },
            "the window did not handle the drag to " + end.toString());
}

void RealInput::press (const juce::Component& target, juce::Point<int> position)
{
    arriveAt (inWindow (target, position));

    const auto expectedDowns = watcher->downs + 1;
    run ({ "mousedown", "1" });
    expect ([this, expectedDowns] { return watcher->downs >= expectedDowns; }, "the window did not handle the press");
}

void RealInput::moveInSteps (const juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps)
{
    const auto end = inWindow (target, to);
    run (stepArguments (target, from, to, steps));
    expect ([this, end] { return watcher->isAt (end); }, "the window never saw the pointer arrive at " + end.toString());
}

void RealInput::release()
{
    const auto expectedUps = watcher->ups + 1;
    run ({ "mouseup", "1" });
    expect ([this, expectedUps] { return watcher->ups >= expectedUps; }, "the window did not handle the release");
}

//==============================================================================
void RealInput::ensureKeyboardFocus()
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        throw std::runtime_error ("the window has gone");

    // Keys go to the window with the X focus; without a window manager nothing gives it back once lost.
    if (! peer->isFocused())
        run ({ "windowfocus", "--sync", windowId });

    expect ([peer] { return peer->isFocused(); }, "the window never got the keyboard focus");
}

void RealInput::keyDown (const juce::String& name)
{
    ensureKeyboardFocus();
    run ({ "keydown", name });
}

void RealInput::keyUp (const juce::String& name)
{
    ensureKeyboardFocus();
    run ({ "keyup", name });
}

void RealInput::key (const juce::String& name)
{
    ensureKeyboardFocus();
    run ({ "key", name });
}

void RealInput::typeText (const juce::String& text)
{
    ensureKeyboardFocus();
    // "--" ends the options: the text may start with a minus sign.
    run ({ "type", "--delay", "30", "--", text });
}

//==============================================================================
void RealInput::expect (const std::function<bool()>& condition, const juce::String& what)
{
    if (! waitUntil (condition, commandTimeoutMs))
        throw std::runtime_error ((what + " (" + juce::String (watcher->downs) + " presses, " + juce::String (watcher->ups)
                                   + " releases; last events: " + watcher->trail() + ")")
                                      .toStdString());
}

void RealInput::run (const juce::StringArray& arguments)
{
    juce::StringArray command { xdotool };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        throw std::runtime_error ("cannot start xdotool");

    // The window answers the X events only while its message loop runs.
    if (! waitUntil ([&process] { return ! process.isRunning(); }, commandTimeoutMs))
    {
        process.kill();
        throw std::runtime_error ("xdotool did not finish: " + command.joinIntoString (" ").toStdString());
    }

    if (process.getExitCode() != 0)
        throw std::runtime_error ("xdotool failed: " + command.joinIntoString (" ").toStdString() + ": "
                                  + process.readAllProcessOutput().toStdString());
}
} // namespace test_support::gui
