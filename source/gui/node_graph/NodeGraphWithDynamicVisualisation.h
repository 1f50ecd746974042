#pragma once

#include "core/Config.h"
#include "gui/node_graph/NodeGraph.h"
#include "gui/visualisation/DynamicProcessVisualisation.h"
#include "gui/visualisation/OmbrelThresholdReturnSlider.h"

#include <memory>

namespace ombrel::node_graph::gui
{
/**
    The node-graph frame as the editor uses it: the gate view and the threshold and return lines
    share the display's rectangle. Which layer takes the mouse follows the selection: with no
    node selected the lines lie in front, with any node selected the equaliser display does (and
    the gate view fades to 70 %).

    The gate view is shared: the editor installs it in the processor, which feeds it.
*/
template <typename ProcessorType>
class NodeGraphWithDynamicVisualisation : public NodeGraph
{
public:
    using GateView = DynamicProcessVisualisation<ProcessorType>;

    NodeGraphWithDynamicVisualisation (ProcessorType& processor, juce::AudioProcessorValueTreeState& parameters,
                                       OmbrelSpectrum::DataSource& spectrumData)
        : NodeGraph (processor, parameters, spectrumData),
          mGateView (std::make_shared<GateView> (processor)),
          mLines (parameters, config::Gate::threshold.id, config::Gate::thresholdReturn.id)
    {
        addAndMakeVisible (mLines);
        addAndMakeVisible (*mGateView);
        mGateView->toBehind (&mSpectrum);
        mDisplay.setAlwaysOnTop (true);

        // Start in the stacking the current selection asks for, so the lines can be dragged at once.
        selectedFiltersChanged (mNodeGraphParameters.getSelection().getValue().getValue());
    }

    void resized() override
    {
        NodeGraph::resized();
        mGateView->setBounds (mDisplay.getBounds());
        mLines.setBounds (mDisplay.getBounds());
    }

    void selectedFiltersChanged (const juce::var& selection) override
    {
        const auto anySelected = mNodeGraphParameters.getSelection().getNumSelected() > 0;
        const auto gateViewAlpha = anySelected ? 0.7f : 1.0f;

        // The component keeps its alpha in 8 bits.
        if (std::abs (mGateView->getAlpha() - gateViewAlpha) > 0.5f / 255.0f)
            mGateView->setAlpha (gateViewAlpha);

        if (anySelected)
        {
            mDisplay.toFront (false);
            mSpectrum.toBehind (&mDisplay);
        }
        else
        {
            mLines.toFront (false);
            mDisplay.toBehind (&mLines);
            mSpectrum.toBack();
        }

        NodeGraph::selectedFiltersChanged (selection);
    }

    std::shared_ptr<GateView> getGateView() const { return mGateView; }
    OmbrelThresholdReturnSliderLines& getLines() noexcept { return mLines; }

private:
    std::shared_ptr<GateView> mGateView;
    OmbrelThresholdReturnSliderLines mLines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeGraphWithDynamicVisualisation)
};
} // namespace ombrel::node_graph::gui
