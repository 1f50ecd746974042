#pragma once

#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/node_graph/NodeGraphWithDynamicVisualisation.h"
#include "support/ControlFixture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace test_support::gui
{
/** The equaliser editor's frame as the editor builds it, bound to a real processor, in a real
    window under the editor's look and feel. Parameter changes reach the frame through its manager
    on the message loop, so the helpers that act as a user pump it after each step. */
struct NodeGraphInWindow : ProcessorFixture
{
    using Frame = ombrel::node_graph::gui::NodeGraphWithDynamicVisualisation<ombrel::BrimvaleAudioProcessor>;

    enum NodeType
    {
        lp = 0,
        loShelf = 1,
        peak = 2,
        hiShelf = 3,
        hp = 4
    };

    struct NodeSetting
    {
        int type = peak;
        float frequency = 1000.0f, quality = 0.707f, gain = 0.0f;
    };

    explicit NodeGraphInWindow (int width = 434, int height = 174, bool prepared = true)
    {
        if (prepared)
            prepare (48000.0);

        frame = std::make_unique<Frame> (processor, parameters, processor.mDataSource);
        holder.setName ("sorvanta equaliser");
        holder.setLookAndFeel (&lookAndFeel);
        holder.addAndMakeVisible (*frame);
        frame->setBounds (0, 0, width, height);
        window = std::make_unique<DesktopWindow> (holder, width, height);
        pointer = std::make_unique<Pointer> (holder);
        dispatchPendingMessages();
    }

    ~NodeGraphInWindow()
    {
        pointer.reset();
        window.reset();
        frame.reset();
        holder.setLookAndFeel (nullptr);
    }

    /** As a host does: the rate first, then the preparation. */
    void prepare (double sampleRate)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);
    }

    ombrel::node_graph::gui::EqualizerComponent& display() { return frame->getDisplay(); }
    ombrel::node_graph::gui::TopBar& topBar() { return frame->getTopBar(); }
    ombrel::node_graph::gui::NodeSelection& selection() { return frame->getNodeGraphParameters().getSelection(); }
    juce::Value& solo() { return frame->getNodeGraphParameters().getSoloValue(); }
    bool isSoloOn() { return static_cast<bool> (solo().getValue()); }

    bool isSelected (int node) { return selection().isSelected (node); }

    std::vector<int> selectedNodes()
    {
        std::vector<int> nodes;
        for (int i = 0; i < 6; ++i)
            if (isSelected (i))
                nodes.push_back (i);
        return nodes;
    }

    juce::Point<float> handleCentre (int node) { return display().getHandle (node).getBounds().getCentre().toFloat(); }

    /** Drags as a hand does over a component, letting the editor catch up between moves. */
    void dragBy (juce::Component& target, juce::Point<float> from, juce::Point<float> by, juce::ModifierKeys keys = {}, int steps = 8)
    {
        pointer->press (target, from, keys);
        dispatchPendingMessages();

        for (int i = 1; i <= steps; ++i)
        {
            pointer->dragTo (target, from + by * ((float) i / (float) steps), keys);
            dispatchPendingMessages();
        }

        pointer->release();
        dispatchPendingMessages();
    }

    void dragBy (juce::Point<float> from, juce::Point<float> by, juce::ModifierKeys keys = {}, int steps = 8)
    {
        dragBy (display(), from, by, keys, steps);
    }

    /** Clicks a node's handle. */
    void click (int node, juce::ModifierKeys keys = {})
    {
        pointer->click (display(), handleCentre (node), keys);
        dispatchPendingMessages();
    }

    void setNode (int node, NodeSetting s)
    {
        const auto n = juce::String (node);
        set ("filterType" + n, (float) s.type);
        set ("filterFreq" + n, s.frequency);
        set ("filterQual" + n, s.quality);
        set ("filterGain" + n, s.gain);
        dispatchPendingMessages();
    }

    // The axes as a user reads them off the screen: 20 Hz to 20 kHz across the graph area,
    // logarithmically, and +24 dB at its top to -24 dB at its bottom.
    float xOfFrequency (double frequency)
    {
        const auto area = display().getGraphArea();
        return area.getX() + area.getWidth() * (float) (std::log2 (frequency / 20.0) / std::log2 (1000.0));
    }

    double frequencyOfX (float x)
    {
        const auto area = display().getGraphArea();
        return 20.0 * std::pow (1000.0, (x - area.getX()) / area.getWidth());
    }

    float yOfGain (float gainDb)
    {
        const auto area = display().getGraphArea();
        return area.getY() + area.getHeight() * (24.0f - gainDb) / 48.0f;
    }

    /** Index of the display's pixel column closest to a frequency. */
    int columnOf (double frequency)
    {
        const auto& columns = display().getColumnFrequencies();
        int best = 0;
        for (int i = 1; i < columns.size(); ++i)
            if (std::abs (std::log (columns[i] / frequency)) < std::abs (std::log (columns[best] / frequency)))
                best = i;
        return best;
    }

    struct Holder : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2A2130)); }
    };

    ombrel::OmbrelGeneralLookAndFeel lookAndFeel;
    Holder holder;
    std::unique_ptr<Frame> frame;
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<Pointer> pointer;
};
} // namespace test_support::gui
