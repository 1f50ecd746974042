#pragma once

#include "gui/controls/OmbrelComboBoxControl2.h"
#include "gui/controls/OmbrelEditBoxControl.h"
#include "gui/node_graph/EqualizerComponent.h"
#include "gui/node_graph/NodeGraphParameters.h"
#include "gui/node_graph/SmartLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ombrel::node_graph::gui
{
/** The four value boxes of one node in the top bar; each is a child of the bar. */
struct OmbrelNodeEditor
{
    OmbrelNodeEditor (juce::AudioProcessorValueTreeState& parameters, int node);

    OmbrelEditBoxControl frequencyBox;
    OmbrelEditBoxControl gainBox;
    OmbrelEditBoxControl qualityBox;
    OmbrelComboBoxControl2 typeBox;

    std::array<juce::Component*, 4> all() { return { &frequencyBox, &gainBox, &qualityBox, &typeBox }; }
};

/**
    The strip above the equaliser display. With no node selected it shows only the buttons its
    owner adds (the display toggle); with one node, SOLO and that node's frequency, gain, quality
    and type boxes; with several, SOLO (disabled) and three labels showing how far the group has
    moved since it was selected, which can be dragged or typed into to move the whole group.
    It follows the selection every 100 ms.
*/
class TopBar : public juce::Component,
               private juce::Timer
{
public:
    TopBar (juce::AudioProcessorValueTreeState& parameters, EqualizerComponent& display, NodeGraphParameters& nodeGraph);
    ~TopBar() override;

    /** Shows what belongs to the current selection and lays it out again. */
    void updateGUI();
    void resized() override;

    /** Buttons the owner adds at the left end; the bar owns them and shows them while nothing is selected. */
    void addLeftButton (std::unique_ptr<juce::Button> button);
    const juce::OwnedArray<juce::Button>& getLeftButtons() const noexcept { return mLeftButtons; }

    OmbrelNodeEditor& getNodeEditor (int node) { return *mNodeEditors[node]; }
    juce::Label& getFrequencyCaption() noexcept { return mFrequencyCaption; }
    juce::Label& getGainCaption() noexcept { return mGainCaption; }
    juce::Label& getQualityCaption() noexcept { return mQualityCaption; }
    SmartLabel& getFrequencyChangeLabel() noexcept { return mFrequencyChangeLabel; }
    SmartLabel& getGainChangeLabel() noexcept { return mGainChangeLabel; }
    SmartLabel& getQualityChangeLabel() noexcept { return mQualityChangeLabel; }
    juce::TextButton& getSoloButton() noexcept { return mSoloButton; }

private:
    void timerCallback() override { updateGUI(); }

    void setUpCaption (juce::Label& caption, const juce::String& text);
    void setUpChangeLabel (SmartLabel& label);

    /** Moves every selected node by the same amount, shortened so that none leaves its range. */
    void moveSelectedFrequencies (float octaves);
    void moveSelectedGains (float decibels);
    void moveSelectedQualities (float units);

    juce::AudioProcessorValueTreeState& mParameters;
    juce::OwnedArray<OmbrelNodeEditor> mNodeEditors;
    juce::Label mFrequencyCaption, mGainCaption, mQualityCaption;
    SmartLabel mFrequencyChangeLabel { "oct", 3.5f };
    SmartLabel mQualityChangeLabel { "", 5.0f };
    SmartLabel mGainChangeLabel { "db", 2.0f };
    juce::TextButton mSoloButton { "SOLO" };
    juce::OwnedArray<juce::Button> mLeftButtons;
    EqualizerComponent& mDisplay;
    NodeGraphParameters& mNodeGraph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
} // namespace ombrel::node_graph::gui
