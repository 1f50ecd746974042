#pragma once

#include "gui/node_graph/NodeGraphParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

namespace ombrel::node_graph::gui
{
class NodeGraph;

/**
    Tells the node-graph frame about every change of the node model: the selection and the solo
    flag (their values notify on the message thread) and the 24 node parameters, which may change
    on any thread (host automation arrives on the audio thread).

    A parameter change is only recorded (its latest value in an atomic) and an update is
    requested; the frame hears of it on the message thread at the next turn of the message loop,
    one call per changed parameter with its newest value. Recording neither allocates nor blocks.
    Destroying the manager (with the frame) cancels whatever has not been delivered yet.
*/
class NodeGraphParameterManager : public juce::Value::Listener,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  private juce::AsyncUpdater
{
public:
    NodeGraphParameterManager (juce::AudioProcessorValueTreeState& parameters, NodeGraphParameters& nodeGraphParameters,
                               NodeGraph& nodeGraph);
    ~NodeGraphParameterManager() override;

    void valueChanged (juce::Value& value) override;

    /** Any thread: records the change for the frame. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    enum Field
    {
        frequency,
        gain,
        quality,
        type,
        numFields
    };

    static constexpr int numNodes = 6;
    static constexpr int numSlots = numNodes * numFields;

    struct Slot
    {
        std::atomic<float> value { 0.0f };
        std::atomic<bool> pending { false };
    };

    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& mParameters;
    NodeGraphParameters& mNodeGraphParameters;
    NodeGraph& mNodeGraph;
    std::array<juce::String, numSlots> mIds; // node by node: frequency, gain, quality, type
    std::array<Slot, numSlots> mSlots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeGraphParameterManager)
};
} // namespace ombrel::node_graph::gui
