/*
 * Drives the equaliser editor's frame through a fixture that shows it in a window, checking what
 * reaches the display only after the message loop runs. Parameter changes made on another thread
 * move a node's handle and the summed response one dispatch later. The reference node records how
 * far its frequency, gain and quality moved since it was selected. The selection decides the
 * stacking order of the layers, the gate view's fading and what a drag on the threshold line does.
 * Restored states must reach the display, and a destroyed frame must receive no pending change.
 */
#include "support/NodeGraphFixture.h"

#include <catch2/catch.hpp>

#include <atomic>
#include <thread>

// The equaliser editor's frame: it keeps the display in step with the node parameters and the
// selection, from whatever thread they change, and stacks its layers by the selection.
namespace gui = test_support::gui;
using Fixture = gui::NodeGraphInWindow;

TEST_CASE ("Host automation of a node moves its handle one message-loop turn later", "[gui][equaliser]")
{
    Fixture fixture;
    // Captured before the automation, so the checks below can tell that only y moves and x stays
    // put.
    const auto before = fixture.handleCentre (2);

    // Host automation arrives on a thread of the host's.
    std::thread host ([&fixture] { fixture.set ("filterGain2", 12.0f); });
    // Joining guarantees the setter has returned, so any missing movement below is the deferral,
    // not a race.
    host.join();

    // The setter has finished, yet the handle has not moved: the frame applies the change on the
    // message thread, not on the caller's.
    CHECK (fixture.handleCentre (2) == before);

    gui::dispatchPendingMessages();
    // The handle centre sits on whole pixels, so it is compared with the rounded y of 12 dB.
    CHECK (fixture.handleCentre (2).y == (float) juce::roundToInt (fixture.yOfGain (12.0f)));
    CHECK (fixture.handleCentre (2).x == before.x);
    // The summed curve was recomputed along with the handle: at 350 Hz it carries the 12 dB within
    // 0.05 dB.
    CHECK (fixture.display().getTotalResponse()[fixture.columnOf (350.0)] == Approx (12.0f).margin (0.05f));

    SECTION ("frequency, quality and type as well")
    {
        std::thread other ([&fixture]
        {
            fixture.set ("filterFreq2", 5000.0f);
            fixture.set ("filterType2", 4.0f);
        });
        other.join();
        gui::dispatchPendingMessages();

        CHECK (fixture.handleCentre (2).x == (float) juce::roundToInt (fixture.xOfFrequency (5000.0)));
        // After the frequency and type change, the summed response at the node's new frequency
        // reads about -3.01 dB, within 0.1 dB.
        CHECK (fixture.display().getTotalResponse()[fixture.columnOf (5000.0)] == Approx (-3.01f).margin (0.1f));
    }
}

TEST_CASE ("The frame tracks how far the reference node has moved since it was selected", "[gui][equaliser]")
{
    Fixture fixture;
    auto& reference = fixture.display().getReference();

    fixture.setNode (1, { Fixture::peak, 100.0f, 1.0f, 0.0f });
    fixture.setNode (4, { Fixture::peak, 4000.0f, 2.0f, 3.0f });
    fixture.click (1);
    // A plain click selects node 1; the shift-click adds node 4 instead of replacing the
    // selection.
    fixture.click (4, juce::ModifierKeys::shiftModifier);

    // With several nodes selected the highest becomes the reference.
    CHECK (reference.node == 4);

    fixture.set ("filterFreq4", 16000.0f);
    fixture.set ("filterGain4", -3.0f);
    fixture.set ("filterQual4", 2.5f);
    fixture.set ("filterGain1", 9.0f); // not the reference: no change counted
    gui::dispatchPendingMessages();

    // 16000 / 4000 = 4 and log2 (4) = 2, so the frequency change reads as a ratio in octaves; the
    // gain moved from 3 to -3 dB (-6) and the quality from 2 to 2.5 (+0.5).
    CHECK (reference.frequencyChange == Approx (2.0f));
    CHECK (reference.gainChange == Approx (-6.0f));
    CHECK (reference.qualityChange == Approx (0.5f));

    // A new selection starts again from zero.
    fixture.click (1, juce::ModifierKeys::shiftModifier);
    // Adding node 1 leaves 4 as the highest selected node, so the reference stays on 4. The
    // counters restart at 0, while the reference's gain keeps the current -3 dB.
    CHECK (reference.node == 4);
    CHECK (reference.gainChange == 0.0f);
    CHECK (reference.gain == Approx (-3.0f));
}

TEST_CASE ("The frame stacks its layers by the selection", "[gui][equaliser]")
{
    Fixture fixture;
    auto& frame = *fixture.frame;
    auto& display = fixture.display();
    auto& spectrum = frame.getSpectrum();
    auto& lines = frame.getLines();
    auto& gateView = *frame.getGateView();

    // A child's index in the frame's child list gives its depth: the last child is painted last
    // and so lies in front.
    const auto depth = [&frame] (const juce::Component& c) { return frame.getIndexOfChildComponent (&c); };
    const auto front = frame.getNumChildComponents() - 1;

    SECTION ("no node selected: the threshold lines in front, the spectrum hidden at the back, the gate view at full strength")
    {
        CHECK (depth (lines) == front);
        CHECK (depth (display) == front - 1);
        CHECK (depth (spectrum) == 0);
        CHECK_FALSE (spectrum.isVisible());
        CHECK (gateView.getAlpha() == 1.0f);
    }

    for (auto nodes : { std::vector<int> { 3 }, std::vector<int> { 1, 4 } })
    {
        DYNAMIC_SECTION (nodes.size() << " node(s) selected: the display in front, the spectrum right behind it, the gate view faded")
        {
            for (auto node : nodes)
                fixture.selection().set (node, true);
            gui::dispatchPendingMessages();

            CHECK (depth (display) == front);
            CHECK (depth (spectrum) == front - 1);
            CHECK (spectrum.isVisible());
            // A faded gate view stays behind the spectrum, so it is drawn beneath the spectrum's
            // fill.
            CHECK (gateView.getAlpha() == Approx (0.7f).margin (0.005f));
            CHECK (depth (gateView) < depth (spectrum));
        }
    }

    SECTION ("all layers share the display's rectangle under the 17-pixel top bar")
    {
        // The top bar is inset 3 pixels on the left and made 4 pixels narrower than the frame.
        CHECK (frame.getTopBar().getBounds() == juce::Rectangle<int> (3, 0, frame.getWidth() - 4, 17));
        CHECK (display.getBounds() == juce::Rectangle<int> (0, 17, frame.getWidth(), frame.getHeight() - 17));
        for (const juce::Component* layer : { (juce::Component*) &spectrum, (juce::Component*) &lines, (juce::Component*) &gateView })
            CHECK (layer->getBounds() == display.getBounds());
    }
}

TEST_CASE ("With nothing selected a drag on the threshold line moves the threshold, with a node selected it draws a lasso", "[gui][equaliser]")
{
    Fixture fixture;
    auto& line = fixture.frame->getLines().thresholdLine;
    const auto threshold = fixture.valueOf ("threshold");

    // Where the line is drawn: the threshold's place on the -72 to +6 dB scale.
    const auto lineY = [&] { return (float) (line.getHeight() - 4) * (1.0f - (fixture.valueOf ("threshold") + 72.0f) / 78.0f) + 2.0f; };
    const juce::Point<float> onLine (60.0f, lineY());

    SECTION ("nothing selected")
    {
        // A 30-pixel drag downwards must lower the threshold by more than 5 dB.
        fixture.dragBy (line, onLine, { 0.0f, 30.0f });
        CHECK (fixture.valueOf ("threshold") < threshold - 5.0f);
    }

    SECTION ("a node selected")
    {
        fixture.click (5);
        fixture.dragBy (line, onLine, { 0.0f, 30.0f });
        CHECK (fixture.valueOf ("threshold") == threshold);
        CHECK (fixture.selectedNodes().empty()); // the press on the empty display deselected
    }
}

TEST_CASE ("The frame follows a state the host restores", "[gui][equaliser]")
{
    Fixture fixture;

    // A state with node 2 selected and lifted by 6 dB, saved from another instance.
    juce::MemoryBlock state;
    {
        ombrel::BrimvaleAudioProcessor other;
        auto* gain = other.mParameters.getParameter ("filterGain2");
        gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));
        ombrel::node_graph::gui::NodeGraphParameters model (other.mParameters);
        model.getSelection().set (2, true);
        other.getStateInformation (state);
    }

    fixture.processor.setStateInformation (state.getData(), (int) state.getSize());
    gui::dispatchPendingMessages();

    CHECK (fixture.selectedNodes() == std::vector<int> { 2 });
    CHECK (fixture.display().getHandle (2).isSelected());
    CHECK (fixture.handleCentre (2).y == (float) juce::roundToInt (fixture.yOfGain (6.0f)));
    CHECK (fixture.frame->getSpectrum().isVisible());
}

TEST_CASE ("A frame destroyed while parameter changes are on their way receives none of them", "[gui][equaliser]")
{
    ombrel::BrimvaleAudioProcessor processor;
    using Frame = Fixture::Frame;

    SECTION ("changes pending on the message queue")
    {
        auto frame = std::make_unique<Frame> (processor, processor.mParameters, processor.mDataSource);
        frame->setSize (366, 174);
        for (int i = 0; i < 6; ++i)
        {
            auto* gain = processor.mParameters.getParameter ("filterGain" + juce::String (i));
            gain->setValueNotifyingHost (gain->convertTo0to1 (3.0f * (float) i));
        }

        // The frame is destroyed while the six gain changes still wait in the message queue; the
        // dispatch must then deliver nothing to it.
        frame.reset();
        gui::dispatchPendingMessages(); // a delivery to the destroyed frame would be a use after free
    }

    SECTION ("changes arriving from another thread while frames come and go")
    {
        std::atomic<bool> running { true };
        // The automation thread sweeps the normalised frequency through 0 to 0.99 until it is told
        // to stop, so changes keep arriving while frames are built and destroyed.
        std::thread automation ([&]
        {
            auto* frequency = processor.mParameters.getParameter ("filterFreq3");
            for (int i = 0; running.load(); ++i)
                frequency->setValueNotifyingHost ((float) (i % 100) / 100.0f);
        });

        for (int i = 0; i < 20; ++i)
        {
            // Each frame lives for a single iteration and is destroyed with messages possibly
            // still queued for it.
            Frame frame (processor, processor.mParameters, processor.mDataSource);
            frame.setSize (366, 174);
            gui::dispatchPendingMessages (20);
        }

        running = false;
        automation.join();
        // The final dispatch drains whatever the automation thread queued after the last frame was
        // gone.
        gui::dispatchPendingMessages();
    }

    // Reached only if nothing above crashed, so success here means no delivery reached a destroyed
    // frame.
    SUCCEED ("no delivery reached a destroyed frame");
}
