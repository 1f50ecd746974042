/*
 * Lays out the node-graph frame and applies node-model changes to the display. The manager calls
 * the handlers below on the message thread. Selection and solo changes set each handle's look and
 * reset the reference node. Each parameter change moves a handle, updates the reference node's
 * change for the top bar and recomputes that node's curve. Member order matters: the node model is
 * built first, and the manager last, because its constructor already calls these handlers, which
 * use the display.
 */
#include "gui/node_graph/NodeGraph.h"

#include "gui/Palette.h"

#include <cmath>

namespace ombrel::node_graph::gui
{
NodeGraph::NodeGraph (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                      OmbrelSpectrum::DataSource& spectrumData)
    : mNodeGraphParameters (parameters),
      mDisplay (processor, parameters, mNodeGraphParameters),
      mTopBar (parameters, mDisplay, mNodeGraphParameters),
      mSpectrum (spectrumData),
      mManager (parameters, mNodeGraphParameters, *this)
{
    addAndMakeVisible (mDisplay);
    addAndMakeVisible (mTopBar);
    // Keeping the display on top puts the handles and curve above the spectrum, which is added
    // later and shares the display's bounds.
    mDisplay.setAlwaysOnTop (true);

    mSpectrum.setFillColour (colours::GRAPG_FFT_FILL);
    mSpectrum.setOutlineColour (colours::GRAPG_FFT_BORDER);
    addAndMakeVisible (mSpectrum);
    // The spectrum is shown only while at least one node is selected; selectedFiltersChanged
    // applies the same rule again.
    mSpectrum.setVisible (mNodeGraphParameters.getSelection().getNumSelected() > 0);

    setOpaque (false);
}

NodeGraph::~NodeGraph() = default;

void NodeGraph::resized()
{
    const auto width = getWidth();
    // The top bar is 17 pixels high, or the whole height if the frame is shorter. For a height of
    // 200, the display starts at y 17 and is 183 high.
    const auto top = juce::jmin (getHeight(), topBarHeight);
    // The top bar is inset 3 pixels on the left and 1 on the right, so a width of 300 gives x 3
    // and width 296. jmin and jmax keep the sizes non-negative.
    const auto leftMargin = juce::jmin (width, 3);

    mTopBar.setBounds (leftMargin, 0, juce::jmax (0, width - leftMargin - 1), top);
    mDisplay.setBounds (0, top, width, getHeight() - top);
    mSpectrum.setBounds (mDisplay.getBounds());
}

void NodeGraph::selectedFiltersChanged (const juce::var& selection)
{
    const auto solo = static_cast<bool> (mNodeGraphParameters.getSoloValue().getValue());
    auto& reference = mDisplay.getReference();

    if (auto* entries = selection.getArray())
    {
        // Only entries present in both the array and the handle list are read. Handles beyond a
        // shorter array keep their state, and a non-array var changes no handle.
        for (int i = 0; i < juce::jmin (entries->size(), mDisplay.getNumHandles()); ++i)
        {
            const auto selected = static_cast<bool> (entries->getReference (i));
            auto& handle = mDisplay.getHandle (i);
            handle.setSelected (selected);
            handle.setSolo (solo);

            // The highest selected node becomes the reference; its changes start from zero.
            if (selected)
            {
                // The reference is stored in real units: Hz, dB and quality. With no node
                // selected, the reference keeps its previous node and values.
                const auto values = mNodeGraphParameters.getNodeParameters (i);
                reference.node = i;
                reference.quality = values.quality;
                reference.gain = values.gain;
                reference.frequency = values.frequency;
                reference.qualityChange = reference.gainChange = reference.frequencyChange = 0.0f;
            }
        }
    }

    mDisplay.repaint();
    mSpectrum.setVisible (mNodeGraphParameters.getSelection().getNumSelected() > 0);
}

void NodeGraph::soloNodeChanged (bool)
{
    auto& selection = mNodeGraphParameters.getSelection();

    // Only a single selection is updated here. With none or several nodes selected, a solo change
    // leaves the handles as they are.
    if (selection.getNumSelected() != 1)
        return;

    auto& handle = mDisplay.getHandle (selection.getSelectedIndex());
    handle.setSelected (true);
    handle.setSolo (static_cast<bool> (mNodeGraphParameters.getSoloValue().getValue()));
    mDisplay.repaint();
}

void NodeGraph::frequencyChanged (int node, float frequency)
{
    mDisplay.moveHandleToFrequency (node, frequency);

    auto& reference = mDisplay.getReference();
    // The frequency change is measured in octaves: a reference of 1000 Hz and a new value of 2000
    // Hz give log2(2) = 1. The test against zero keeps a zero reference frequency out of the
    // division.
    if (node == reference.node && reference.frequency > 0.0f)
        reference.frequencyChange = std::log2 (frequency / reference.frequency);

    mDisplay.calcMagsForId (node);
}

void NodeGraph::gainChanged (int node, float gainDb)
{
    mDisplay.moveHandleToGain (node, gainDb);

    auto& reference = mDisplay.getReference();
    if (node == reference.node)
        reference.gainChange = gainDb - reference.gain;

    mDisplay.calcMagsForId (node);
}

void NodeGraph::qualityChanged (int node, float quality)
{
    auto& reference = mDisplay.getReference();
    // Quality has no handle position, so only the curve and the reference change are updated.
    if (node == reference.node)
        reference.qualityChange = quality - reference.quality;

    mDisplay.calcMagsForId (node);
}

void NodeGraph::filterTypeChanged (int node, float)
{
    // A type change moves no handle; only this node's curve is recomputed. The type value itself
    // is not read here.
    mDisplay.calcMagsForId (node);
}
} // namespace ombrel::node_graph::gui
