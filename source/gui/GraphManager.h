#pragma once

#include "gui/NonAudioParameterManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ombrel
{
namespace node_graph::gui
{
class NodeGraph;
}

/** The equaliser display's switch: the "EQ" toggle of the top bar shows and hides the frame's
    equaliser display, and the choice is kept with the editor-only values ("eqDisplay"). */
class GraphManager
{
public:
    GraphManager (juce::AudioProcessorValueTreeState& parameters, juce::Button& eqButton, node_graph::gui::NodeGraph& nodeGraph);

    bool eqOn = true;

private:
    node_graph::gui::NodeGraph& nodeGraph;
    std::unique_ptr<NonAudioBooleanManager> manager;

    JUCE_DECLARE_NON_COPYABLE (GraphManager)
};
} // namespace ombrel
