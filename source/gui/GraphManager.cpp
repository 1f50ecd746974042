/*
 * Holds the EQ toggle's binding to the editor-only eqDisplay value. Its handler records the state
 * in eqOn and shows or hides the node graph's display. The manager is owned here, so the binding
 * lasts exactly as long as this object.
 */
#include "gui/GraphManager.h"

#include "core/Config.h"
#include "gui/node_graph/NodeGraph.h"

namespace ombrel
{
GraphManager::GraphManager (juce::AudioProcessorValueTreeState& parameters, juce::Button& eqButton, node_graph::gui::NodeGraph& graph)
    : nodeGraph (graph)
{
    manager = std::make_unique<NonAudioBooleanManager> (parameters, config::non_audio_parameters::eqDisplay.id, eqButton,
                                                        [this] (bool on)
                                                        {
                                                            eqOn = on;
                                                            nodeGraph.getDisplay().setVisible (on);
                                                        });
}
} // namespace ombrel
