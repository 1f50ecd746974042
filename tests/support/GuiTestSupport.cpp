#include "support/GuiTestSupport.h"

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
    for (int i = 0; i < maxMessages && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
#else
    juce::ignoreUnused (maxMessages);
#endif
}

void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
#if JUCE_LINUX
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
constexpr int stepMs = 16;

juce::ComponentPeer& peerOf (juce::Component& window)
{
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

    window.setBounds (0, 0, width, height);
    window.setOpaque (true);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    dispatchPendingMessages();
}

DesktopWindow::~DesktopWindow()
{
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
    if (buttons.isAnyMouseButtonDown())
        release();

    juce::ModifierKeys::currentModifiers = {};
}

juce::Point<float> Pointer::inWindow (const juce::Component& target, juce::Point<float> position) const
{
    return window.getLocalPoint (&target, position);
}

void Pointer::send (juce::Point<float> windowPosition, juce::ModifierKeys mods)
{
    clock += stepMs;
    current = windowPosition;
    // JUCE reads a mouse event's keyboard modifiers from the global state that the keyboard's
    // events keep, not from the event: hold the keys there as a hand on the keyboard would.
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
    clock += separateClicksMs;
    const auto at = inWindow (target, position);
    send (at, keys); // arrive first, so enter and hover happen as they would
    buttons = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
    send (at, buttons);
}

void Pointer::dragTo (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys)
{
    buttons = keys.withFlags (buttons.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);
    send (inWindow (target, position), buttons);
}

void Pointer::dragInSteps (const juce::Component& target, juce::Point<float> to, int steps, juce::ModifierKeys keys)
{
    const auto from = current;
    const auto end = inWindow (target, to);

    for (int i = 1; i <= steps; ++i)
        dragTo (window, from + (end - from) * ((float) i / (float) steps), keys);
}

void Pointer::release()
{
    buttons = buttons.withoutMouseButtons();
    send (current, buttons);
}

void Pointer::click (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys)
{
    press (target, position, keys);
    release();
}

void Pointer::rightClick (const juce::Component& target, juce::Point<float> position)
{
    clock += separateClicksMs;
    const auto at = inWindow (target, position);
    send (at, {});
    buttons = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    send (at, buttons);
    release();
}

void Pointer::doubleClick (const juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys)
{
    click (target, position, keys);
    const auto at = inWindow (target, position);
    buttons = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
    send (at, buttons); // second press within the timeout, same place
    release();
}

void Pointer::wheel (const juce::Component& target, juce::Point<float> position, float deltaY, float deltaX)
{
    const auto at = inWindow (target, position);
    send (at, buttons);

    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    clock += stepMs;
    peerOf (window).handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, clock, details);
}

void Pointer::leave()
{
    send ({ -100.0f, -100.0f }, buttons);
}

//==============================================================================
bool pressKey (juce::Component& topLevel, const juce::KeyPress& key)
{
    return peerOf (topLevel).handleKeyPress (key);
}

void typeText (juce::Component& topLevel, const juce::String& text)
{
    for (auto character : text)
        pressKey (topLevel, juce::KeyPress ((int) character, juce::ModifierKeys(), character));
}

juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
        .convertedToFormat (juce::Image::ARGB);
}

bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    return near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha());
}
} // namespace test_support::gui
