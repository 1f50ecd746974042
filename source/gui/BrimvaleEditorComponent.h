#pragma once

#include "core/PluginProcessor.h"
#include "gui/ComponentMouseStateManager.h"
#include "gui/ComponentWithSideDotButton.h"
#include "gui/DebleedPanel.h"
#include "gui/GraphManager.h"
#include "gui/IconToggleImages.h"
#include "gui/MainPanel.h"
#include "gui/NonAudioParameterManager.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/TabManager.h"
#include "gui/TransientsPanel.h"
#include "gui/controls/OmbrelPresetControls.h"
#include "gui/controls/OmbrelSlider.h"
#include "gui/controls/PresetBar.h"
#include "gui/node_graph/NodeGraphWithDynamicVisualisation.h"
#include "gui/visualisation/OmbrelPeakMeter.h"
#include "gui/visualisation/OmbrelThresholdReturnSlider.h"
#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ombrel::gui
{
/** The whole interface, built at its natural size of 450 x 430 pixels (the editor window scales
    it): the node-graph area with the meter and fader pair at its left and the flip and listen
    buttons at its top right, the tab row, the panel of the selected tab and the preset bar.
    Every control is bound to its parameter or editor-only value; the click handlers keep the
    controls, panels and enable states consistent, and run once at start so the interface opens
    in step with the stored state. */
class BrimvaleEditorComponent : public juce::Component,
                                private juce::Timer
{
public:
    explicit BrimvaleEditorComponent (BrimvaleAudioProcessor&);
    ~BrimvaleEditorComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    BrimvaleAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    /** Keeps the meters and the spectrum fed for as long as the interface exists. */
    DataSource::Handle displayData;
    juce::Rectangle<int> naturalBounds;
    juce::Image background;

    juce::DrawableButton listenButton { "sidechainListen", juce::DrawableButton::ImageFitted };
    juce::DrawableButton flipButton { "flip", juce::DrawableButton::ImageFitted };
    IconToggleImages flipImages, listenImages;

    node_graph::gui::NodeGraphWithDynamicVisualisation<BrimvaleAudioProcessor> nodeGraph;
    OmbrelSlider curveSlider;
    ComponentWithSideDotButton<juce::TextButton> debleedTab;
    juce::TextButton sidechainButton;
    ComponentWithSideDotButton<OmbrelSlider> dynamicsTab;
    ComponentMouseStateManager mouseStateManager;
    OmbrelGeneralLookAndFeel generalLookAndFeel;
    TabManager tabManager;
    std::unique_ptr<NonAudioBooleanManager> listenManager;
    std::unique_ptr<GraphManager> graphManager;

    TransientsPanel transientsPanel;
    DebleedPanel debleedPanel;
    MainPanel mainPanel;

    OmbrelPeakMeter peakMeter;
    OmbrelThresholdReturnSlider faderPair;

    PresetManager presetManager;
    PresetBarActions::Buttons presetButtons;
    OmbrelPresetLabel presetLabel;
    PresetBarActions presetActions;

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

private:
    void timerCallback() override;

    /** The background as last drawn, at the size it takes on the screen. */
    juce::Image scaledBackground;

    void setUpToggle (juce::Button& button, const config::BooleanDescriptor& descriptor);
    void setUpBarSlider (OmbrelSlider& slider, const config::SliderDescriptor<float>& descriptor);
    void setUpIconButtons();
    void setUpEqualiserToggle();
    void setUpTabRow();

    void listenChanged (bool listening);
    void sidechainChanged();
    void debleedChanged();
    void dynamicsChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrimvaleEditorComponent)
};
} // namespace ombrel::gui
