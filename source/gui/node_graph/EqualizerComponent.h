#pragma once

#include "gui/node_graph/FilterInfo.h"
#include "gui/node_graph/HorizonHandle.h"
#include "gui/node_graph/NodeGraphParameters.h"
#include "gui/ComponentMouseStateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ombrel::node_graph::gui
{
/**
    The side-chain equaliser's display: the summed magnitude response of the six nodes over a
    20 Hz to 20 kHz logarithmic axis and a -24 to +24 dB axis, with one handle per node.

    It keeps no node values of its own: it reads them through the node model and writes the host
    parameters. The node-graph frame moves the handles when those parameters change, one message
    loop turn later. Message thread only.

    Mouse: click or lasso to select, Shift-click to toggle, drag a handle to move the selected
    nodes as a rigid group (frequency across, gain up and down), wheel over a handle for quality
    steps, double-click a handle to reset the selected nodes.
*/
class EqualizerComponent : public juce::Component,
                           public juce::LassoSource<HorizonHandle*>,
                           public juce::ChangeListener
{
public:
    EqualizerComponent (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                        NodeGraphParameters& nodeGraph);
    ~EqualizerComponent() override;

    /** The values of the reference node (the node whose changes the top bar shows) when it was
        selected, and its changes since: gain in dB, quality in units, frequency in octaves. */
    struct Reference
    {
        int node = -1;
        float quality = 0.0f, gain = 0.0f, frequency = 0.0f;
        float qualityChange = 0.0f, gainChange = 0.0f, frequencyChange = 0.0f;
    };

    Reference& getReference() noexcept { return mReference; }
    const Reference& getReference() const noexcept { return mReference; }

    /** Recomputes one node's response and the total, and repaints. */
    void calcMagsForId (int node);

    /** The node index of the handle an event came from, or -1 for the display itself. */
    int getHandleIndex (const juce::MouseEvent& e) const;

    HorizonHandle& getHandle (int node) { return *mHandles[node]; }
    int getNumHandles() const noexcept { return mHandles.size(); }

    /** Re-centres a node's handle at a frequency (across) or a gain (up and down). */
    void moveHandleToFrequency (int node, float frequency);
    void moveHandleToGain (int node, float gainDb);

    /** Where the curve is drawn: (7, 9) to 7 from the right and 10 from the bottom. */
    juce::Rectangle<float> getGraphArea() const noexcept { return mGraphArea; }

    /** Pixel column frequencies and the summed response in dB, one entry per column. */
    const juce::Array<float>& getColumnFrequencies() const noexcept { return mColumnFrequencies; }
    const juce::Array<float>& getTotalResponse() const noexcept { return mTotalResponse; }

    /** The solo band's edges in pixels, as last drawn. */
    juce::Range<int> getBandEdges() const noexcept { return { mBandStartX, mBandEndX }; }

    /** Frequency axis: proportion 0 is 20 Hz, proportion 1 is 20 kHz. */
    const std::function<float (float)> proportionToFrequency;
    const std::function<float (float)> frequencyToProportion;

    /** Gain axis: y in this component of a gain in dB (limited to the gain range). */
    float gainToY (float gainDb) const;

    // juce::LassoSource
    void findLassoItemsInArea (juce::Array<HorizonHandle*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<HorizonHandle*>& getLassoSelection() override;

    // juce::ChangeListener: the lasso selection changed.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    static constexpr int numNodes = 6;

    void computeResponse (int node);
    void sumResponses();
    void recomputeIfSampleRateChanged();
    void updateBandEdges();
    void updateDimming();
    bool isAnythingHovered() const;
    void setHovered (bool hovered);

    void beginLassoFrom (const juce::MouseEvent& e);
    void selectForHandlePress (int node, const juce::ModifierKeys& mods);
    void dragSelectedHandles (int grabbedNode, const juce::MouseEvent& e);
    void stepSelectedQualities (float wheelDelta);
    void resetSelectedNodes();
    void endGestures();

    juce::Point<float> centreOf (const HorizonHandle& handle) const;
    void placeHandle (int node, juce::Point<int> centre);

    juce::AudioProcessor& mProcessor;
    juce::AudioProcessorValueTreeState& mParameters;
    ComponentMouseStateManager mMouseStateManager;
    float mWheelAccumulator = 0.0f;
    juce::Rectangle<float> mGraphArea;
    int mBandStartX = 0, mBandEndX = 0;
    juce::Point<float> mGrabOffset;
    int mNumColumns = 0;
    juce::Array<float> mColumnFrequencies;
    juce::Array<float> mTotalResponse;
    juce::Array<juce::Array<float>> mNodeResponses;
    juce::Path mResponseCurve;
    juce::OwnedArray<HorizonHandle> mHandles;
    juce::LassoComponent<HorizonHandle*> mLasso;
    juce::SelectedItemSet<HorizonHandle*> mLassoSelection;
    Reference mReference;
    NodeGraphParameters& mNodeGraph;

    double mResponseSampleRate = 0.0;
    bool mLassoActive = false;
    // Nodes whose frequency and gain gestures are open during a handle drag, one bit each.
    unsigned mNodesInGesture = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqualizerComponent)
};
} // namespace ombrel::node_graph::gui
