#pragma once

#include "gui/node_graph/EqualizerComponent.h"
#include "gui/node_graph/NodeGraphParameterManager.h"
#include "gui/node_graph/NodeGraphParameters.h"
#include "gui/node_graph/TopBar.h"
#include "gui/visualisation/OmbrelSpectrum.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ombrel::node_graph::gui
{
/**
    The frame in which the side-chain equaliser is edited: the top bar above the equaliser display
    and the spectrum of the detection signal. It owns the node model and hears of every change
    of it through its manager, on the message thread: it moves the display's handles, keeps the
    reference node's changes for the top bar and recomputes the response.
*/
class NodeGraph : public juce::Component
{
public:
    NodeGraph (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
               OmbrelSpectrum::DataSource& spectrumData);
    ~NodeGraph() override;

    /** The six-boolean selection array. */
    virtual void selectedFiltersChanged (const juce::var& selection);
    virtual void soloNodeChanged (bool solo);
    virtual void frequencyChanged (int node, float frequency);
    virtual void gainChanged (int node, float gainDb);
    virtual void qualityChanged (int node, float quality);
    virtual void filterTypeChanged (int node, float type);

    void resized() override;

    NodeGraphParameters& getNodeGraphParameters() noexcept { return mNodeGraphParameters; }
    EqualizerComponent& getDisplay() noexcept { return mDisplay; }
    TopBar& getTopBar() noexcept { return mTopBar; }
    OmbrelSpectrum& getSpectrum() noexcept { return mSpectrum; }

    static constexpr int topBarHeight = 17;

protected:
    NodeGraphParameters mNodeGraphParameters;
    EqualizerComponent mDisplay;
    TopBar mTopBar;
    OmbrelSpectrum mSpectrum;
    NodeGraphParameterManager mManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeGraph)
};
} // namespace ombrel::node_graph::gui
