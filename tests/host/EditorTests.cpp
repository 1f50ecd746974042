// The plug-in's editor in real host code: the built bundles loaded through JUCE's VST3 and LV2
// hosting, the editor shown in a top-level window on the X server while a host audio thread runs.

#include "host/HostedEditor.h"
#include "host/HostedPlugin.h"
#include "support/ScreenGrab.h"

#include <catch2/catch.hpp>

#include <cstdlib>

using namespace host_support;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

Format formatUnderTest()
{
    return GENERATE (Format::vst3, Format::lv2);
}

std::unique_ptr<juce::AudioPluginInstance> preparedPlugin (Format format)
{
    auto plugin = loadBuiltPlugin (format, sampleRate, blockSize);
    // JUCE's LV2 host builds a new instance on preparation: prepare before any editor exists.
    plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

/** One silent block on the calling thread and a turn of the message loop: LV2 delivers the host's
    parameter changes to the plug-in only while it runs. */
void settle (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> silence (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 64);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
    runMessageLoopFor (20);
}

/** True when two pixels differ by more than a few levels in any channel: antialiased edges
    (the side dots' rings) come out a few levels apart when repaints clip them differently, while
    every change a control shows moves its pixels much further. */
bool pixelsDiffer (juce::Colour a, juce::Colour b)
{
    const auto apart = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) > 12; };
    return apart (a.getRed(), b.getRed()) || apart (a.getGreen(), b.getGreen()) || apart (a.getBlue(), b.getBlue())
        || apart (a.getAlpha(), b.getAlpha());
}

/** The smallest rectangle holding every pixel in which two pictures differ (all of both when
    their sizes differ). */
juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getBounds().getUnion (b.getBounds());

    juce::Rectangle<int> result;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pixelsDiffer (a.getPixelAt (x, y), b.getPixelAt (x, y)))
                result = result.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : result.getUnion ({ x, y, 1, 1 });
    return result;
}

enum class GateView
{
    moves,
    standsStill,
    notShown
};

/** Whether the gate view under the equaliser display draws something new within a few seconds
    (a loaded machine can hold the X server back) while the audio thread runs. JUCE's LV2 hosting
    on a bare X server now and then leaves the embedded interface's window a pixel small, so that
    the host's window shows nothing of it: that is told apart from a gate view that stands still. */
GateView watchGateView (const HostedEditorWindow& window)
{
    const juce::Rectangle<int> gateView { 84, 63, 366, 157 };
    const auto first = window.picture (gateView);
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        runMessageLoopFor (50);
        if (! differenceBounds (window.picture (gateView), first).isEmpty())
            return GateView::moves;
    }
    keepForInspection (window.picture(), "gate-view-still");
    return isOneFlatColour (window.picture (gateView)) ? GateView::notShown : GateView::standsStill;
}

/** Settles and looks again until the picture of the area meets the condition or time is up. */
template <typename Condition>
bool waitForPicture (juce::AudioPluginInstance& plugin, const HostedEditorWindow& window, juce::Rectangle<int> area,
                     Condition&& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    do
    {
        settle (plugin);
        if (condition (window.picture (area)))
            return true;
    } while (juce::Time::getMillisecondCounter() < end);

    return false;
}
} // namespace

TEST_CASE ("The editor opens, idles and closes many times while audio runs", "[host][editor]")
{
    const auto format = formatUnderTest();
    INFO (formatName (format));

    auto plugin = preparedPlugin (format);
    AudioThread audio (*plugin, blockSize);
    audio.start();

    int windowsAfterFirstClose = -1;

    for (int cycle = 0; cycle < 12; ++cycle)
    {
        INFO ("cycle " << cycle);
        {
            HostedEditorWindow window (*plugin);

            // Every third editor is closed as soon as it exists, before it has drawn (a user
            // toggling the window quickly); the others idle with audio running.
            if (cycle % 3 != 2)
            {
                REQUIRE (window.waitUntilShown());
                REQUIRE (audio.waitForBlocks (8));
                // Every editor, the reopened ones too, gets its own gate view fed by the audio.
                const auto blocksBefore = audio.blocksProcessed();
                const auto gateView = watchGateView (window);
                INFO ("blocks processed meanwhile: " << (audio.blocksProcessed() - blocksBefore));
                CHECK (gateView != GateView::standsStill);
                if (gateView == GateView::notShown)
                    WARN ("the host's window showed nothing of the embedded interface");
            }
        }

        // Closing must not leave the audio thread waiting on the editor.
        REQUIRE (audio.waitForBlocks (4));

        // A closed editor leaves no window of its own behind.
        runMessageLoopFor (20);
        if (cycle == 0)
            windowsAfterFirstClose = test_support::countWindowsOnScreen();
        else
            CHECK (test_support::countWindowsOnScreen() == windowsAfterFirstClose);
    }

    audio.stop();
    CHECK (audio.blocksWithNonFiniteOutput() == 0);
}

TEST_CASE ("Editors of two instances are open at once and close in either order", "[host][editor]")
{
    const auto format = formatUnderTest();
    INFO (formatName (format));

    auto first = preparedPlugin (format);
    auto second = preparedPlugin (format);
    AudioThread firstAudio (*first, blockSize), secondAudio (*second, blockSize);
    firstAudio.start();
    secondAudio.start();

    for (const bool firstClosesFirst : { true, false })
    {
        auto firstWindow = std::make_unique<HostedEditorWindow> (*first);
        auto secondWindow = std::make_unique<HostedEditorWindow> (*second, juce::Point<int> (firstWindow->editor().getWidth() + 10, 0));
        REQUIRE (firstWindow->waitUntilShown());
        REQUIRE (secondWindow->waitUntilShown());

        (firstClosesFirst ? firstWindow : secondWindow).reset();
        REQUIRE (firstAudio.waitForBlocks (4));
        REQUIRE (secondAudio.waitForBlocks (4));

        // The editor still open keeps drawing.
        auto& open = firstWindow != nullptr ? *firstWindow : *secondWindow;
        CHECK (open.waitUntilShown());
    }

    firstAudio.stop();
    secondAudio.stop();
    CHECK (firstAudio.blocksWithNonFiniteOutput() + secondAudio.blocksWithNonFiniteOutput() == 0);
}

TEST_CASE ("Automation from the host moves the editor's controls", "[host][editor]")
{
    const auto format = formatUnderTest();
    INFO (formatName (format));

    auto plugin = preparedPlugin (format);
    HostedEditorWindow window (*plugin);
    REQUIRE (window.waitUntilShown());

    // Each change is drawn where its control is, and automating the value back draws the control as
    // it was. Only the control's own area is compared: the meter and the gate view keep moving.
    struct Case
    {
        const char* id;
        float normalisedValue;
        juce::Rectangle<int> area; // in the editor at its natural size
    };

    const Case cases[] = {
        { "curve", 0.3f, { 113, 221, 112, 28 } },       // the CURVE bar of the tab row
        { "threshold", 0.25f, { 55, 333, 71, 47 } },    // the gate panel's threshold dial
        { "sidechainToggle", 1.0f, { 0, 221, 112, 28 } } // the SIDE-CHAIN switch
    };

    for (const auto& c : cases)
    {
        INFO (c.id);
        auto& parameter = parameterWithId (*plugin, c.id);
        const auto original = parameter.getValue();
        const auto area = c.area;

        // The window may be exposed again after it first drew (a host resizing it to the
        // editor): the reference is a drawn picture that stays the same from one look to the next.
        juce::Image before;
        REQUIRE (waitForPicture (*plugin, window, area, [&] (const juce::Image& image)
                                 {
                                     const auto settled = before.isValid() && differenceBounds (image, before).isEmpty() && ! isOneFlatColour (image);
                                     before = image;
                                     return settled;
                                 }));

        const auto name = juce::String (formatName (format)) + "-" + c.id;
        parameter.setValueNotifyingHost (c.normalisedValue);
        const auto changed = waitForPicture (*plugin, window, area, [&] (const juce::Image& image) { return ! differenceBounds (image, before).isEmpty(); });
        const auto automated = window.picture (area);
        INFO ("before " << keepForInspection (before, name + "-before") << ", automated " << keepForInspection (automated, name + "-automated"));
        CHECK (changed);

        parameter.setValueNotifyingHost (original);
        const auto restored = waitForPicture (*plugin, window, area, [&] (const juce::Image& image) { return differenceBounds (image, before).isEmpty(); });
        const auto back = window.picture (area);
        INFO ("back " << keepForInspection (back, name + "-back") << ", differing in " << differenceBounds (back, before).toString());
        CHECK (restored);
    }
}
