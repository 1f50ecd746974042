/*
 * Connects the node model to the frame. Selection and solo changes come from Value listeners on
 * the message thread and are passed straight on. Parameter callbacks may come from any thread, so
 * each one is stored in its own atomic slot and delivered later by the async update. Each node has
 * four slots in field order, so a slot index maps in both directions between a parameter ID and
 * its handler. Several changes to one parameter before an update collapse into a single call with
 * the latest value.
 */
#include "gui/node_graph/NodeGraphParameterManager.h"

#include "core/Config.h"
#include "gui/node_graph/NodeGraph.h"

namespace ombrel::node_graph::gui
{
NodeGraphParameterManager::NodeGraphParameterManager (juce::AudioProcessorValueTreeState& parameters,
                                                      NodeGraphParameters& nodeGraphParameters, NodeGraph& nodeGraph)
    : mParameters (parameters),
      mNodeGraphParameters (nodeGraphParameters),
      mNodeGraph (nodeGraph)
{
    for (int node = 0; node < numNodes; ++node)
    {
        const auto& descriptor = config::nodeGraphDescriptor.nodes.at (static_cast<size_t> (node));
        // Example: node 2's quality slot is 2 * 4 + 2 = 10.
        const auto first = static_cast<size_t> (node * numFields);
        mIds[first + frequency] = descriptor.frequency.id;
        mIds[first + gain] = descriptor.gain.id;
        mIds[first + quality] = descriptor.quality.id;
        mIds[first + type] = descriptor.type.id;
    }

    auto& selection = mNodeGraphParameters.getSelection().getValue();
    auto& solo = mNodeGraphParameters.getSoloValue();

    selection.addListener (this);
    solo.addListener (this);

    // Selection and solo are applied at once, so the handles start in the right state. This relies
    // on the display already existing.
    mNodeGraph.selectedFiltersChanged (selection.getValue());
    mNodeGraph.soloNodeChanged (static_cast<bool> (solo.getValue()));

    // The current values travel the same way as later changes: the frame hears of them next turn.
    for (const auto& id : mIds)
    {
        // convertFrom0to1 turns the normalised value into real units, matching what parameter
        // listeners receive. An ID with no parameter is only listened to.
        mParameters.addParameterListener (id, this);

        if (auto* parameter = mParameters.getParameter (id))
            parameterChanged (id, parameter->convertFrom0to1 (parameter->getValue()));
    }
}

NodeGraphParameterManager::~NodeGraphParameterManager()
{
    for (const auto& id : mIds)
        mParameters.removeParameterListener (id, this);

    mNodeGraphParameters.getSoloValue().removeListener (this);
    mNodeGraphParameters.getSelection().getValue().removeListener (this);
    // Listeners are removed first, so no new trigger can arrive. A pending delivery is then
    // cancelled before the frame's members it would call go away.
    cancelPendingUpdate();
}

void NodeGraphParameterManager::valueChanged (juce::Value& value)
{
    auto& selection = mNodeGraphParameters.getSelection().getValue();
    auto& solo = mNodeGraphParameters.getSoloValue();

    // Values are compared by their shared source, because the Value passed in can be a different
    // object that refers to it.
    if (value.refersToSameSourceAs (selection))
        mNodeGraph.selectedFiltersChanged (value.getValue());
    else if (value.refersToSameSourceAs (solo))
        mNodeGraph.soloNodeChanged (static_cast<bool> (value.getValue()));
}

void NodeGraphParameterManager::parameterChanged (const juce::String& parameterID, float newValue)
{
    // A linear scan over the 24 IDs, using only string compares and atomic stores, with no
    // allocation or lock. IDs that belong to no node are ignored.
    for (size_t i = 0; i < mIds.size(); ++i)
    {
        if (parameterID != mIds[i])
            continue;

        mSlots[i].value.store (newValue, std::memory_order_relaxed);
        // The value is stored before the pending flag is released, so the acquire exchange in
        // handleAsyncUpdate sees at least this value.
        mSlots[i].pending.store (true, std::memory_order_release);
        triggerAsyncUpdate();
        return;
    }
}

void NodeGraphParameterManager::handleAsyncUpdate()
{
    for (int node = 0; node < numNodes; ++node)
    {
        for (int field = 0; field < numFields; ++field)
        {
            auto& slot = mSlots[static_cast<size_t> (node * numFields + field)];

            // The flag is cleared before the value is read. A change recorded after this point
            // sets the flag again and triggers another update, so it is not lost.
            if (! slot.pending.exchange (false, std::memory_order_acquire))
                continue;

            const auto value = slot.value.load (std::memory_order_relaxed);

            // Fields are delivered node by node in field order, so within one update a node's
            // frequency reaches the frame before its gain.
            switch (field)
            {
                case frequency: mNodeGraph.frequencyChanged (node, value); break;
                case gain: mNodeGraph.gainChanged (node, value); break;
                case quality: mNodeGraph.qualityChanged (node, value); break;
                case type:
                default: mNodeGraph.filterTypeChanged (node, value); break;
            }
        }
    }
}
} // namespace ombrel::node_graph::gui
