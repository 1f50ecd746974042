#include "core/PluginProcessor.h"
#include "gui/ComponentMouseStateManager.h"
#include "gui/ComponentWithSideDotButton.h"
#include "gui/DebleedPanel.h"
#include "gui/MainPanel.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/TabManager.h"
#include "gui/TransientsPanel.h"
#include "gui/controls/OmbrelSlider.h"
#include "gui/controls/SliderSetup.h"
#include "gui/visualisation/OmbrelPeakMeter.h"
#include "gui/visualisation/OmbrelThresholdReturnSlider.h"
#include "support/GuiTestSupport.h"
#include "support/RealInput.h"

#include <catch2/catch.hpp>

#include <cmath>

namespace gui = test_support::gui;

namespace
{
/** The editor's meter column, gate-view area and tab row, laid out and wired as the editor lays
    out and wires them, bound to a real processor. */
struct EditorStage : juce::Component
{
    explicit EditorStage (ombrel::BrimvaleAudioProcessor& p)
        : processor (p),
          meter (p.mDataSource),
          faders (p.mParameters, "threshold", "return"),
          lines (p.mParameters, "threshold", "return"),
          gatePanel (p.mParameters),
          dynamicsPanel (p.mParameters),
          debleedPanel (p.mParameters),
          tabs (p.mParameters, "SelectedTab")
    {
        setName ("sorvanta end-to-end");
        setLookAndFeel (&lookAndFeel);

        debleedTab.component.setButtonText ("DEBLEED");
        debleedTab.dot.setButtonText ("DEBLEED");
        debleedAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (p.mParameters, "debleed", debleedTab.dot);
        dynamicsAttachment = ombrel::gui::setupBarSlider (dynamicsTab.component, ombrel::config::Macro::transients, p.mParameters);
        dynamicsDotAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (p.mParameters, "transientsOn", dynamicsTab.dot);
        hover.addComponent (dynamicsTab.dot);
        hover.addComponent (debleedTab.component);
        hover.addComponent (debleedTab.dot);
        hover.addComponent (lines.thresholdLine);
        hover.addComponent (lines.returnLine);

        for (auto* c : std::initializer_list<juce::Component*> { &meter, &faders, &lines, &dynamicsTab, &debleedTab,
                                                                 &gatePanel, &dynamicsPanel, &debleedPanel })
            addAndMakeVisible (c);

        tabs.setTabs ({ nullptr, &dynamicsTab.component, &debleedTab.component },
                      { { &gatePanel }, { &dynamicsPanel }, { &debleedPanel } });
        setSize (450, 430);
    }

    ~EditorStage() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        meter.setBounds (21, 46, 54, 174);
        faders.setBounds (20, 63, 18, 157);
        lines.setBounds (84, 63, 366, 157);
        dynamicsTab.setBounds (226, 221, 111, 28);
        debleedTab.setBounds (338, 221, 111, 28);
        for (auto* panel : std::initializer_list<juce::Component*> { &gatePanel, &dynamicsPanel, &debleedPanel })
            panel->setBounds (0, 250, 450, 150);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2A2130)); }

    ombrel::BrimvaleAudioProcessor& processor;
    ombrel::OmbrelGeneralLookAndFeel lookAndFeel;
    OmbrelPeakMeter meter;
    OmbrelThresholdReturnSlider faders;
    OmbrelThresholdReturnSliderLines lines;
    ombrel::ComponentWithSideDotButton<OmbrelSlider> dynamicsTab;
    ombrel::ComponentWithSideDotButton<juce::TextButton> debleedTab;
    ombrel::gui::MainPanel gatePanel;
    ombrel::gui::TransientsPanel dynamicsPanel;
    ombrel::gui::DebleedPanel debleedPanel;
    ombrel::ComponentMouseStateManager hover;
    ombrel::TabManager tabs;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> dynamicsAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> debleedAttachment, dynamicsDotAttachment;
};

float parameter (ombrel::BrimvaleAudioProcessor& processor, const char* id)
{
    return processor.mParameters.getRawParameterValue (id)->load();
}

/** Waits for a dragged value to arrive near where the whole drag takes it: the events of a drag
    are still being handled when xdotool has sent them all, and each step of it moves the value
    by more than the margin. */
template <typename Getter>
bool settlesNear (Getter value, float expected, float margin)
{
    return gui::waitUntil ([&] { return std::abs (value() - expected) <= margin; });
}

int selectedTab (ombrel::BrimvaleAudioProcessor& processor)
{
    return (int) processor.mParameters.state.getChildWithName ("NonAudioParameters")["SelectedTab"];
}
} // namespace

TEST_CASE ("End to end: real clicks and drags on the tabs, faders and lines change the parameters", "[gui][e2e]")
{
    ombrel::BrimvaleAudioProcessor processor;
    EditorStage stage (processor);
    gui::DesktopWindow window (stage, 450, 430);
    gui::RealInput input (stage);

    const auto threshold = [&] { return parameter (processor, "threshold"); };

    // The DEBLEED dot switches the section off without switching tabs; the text selects the tab,
    // and a second click returns to the gate panel.
    REQUIRE (parameter (processor, "debleed") > 0.5f); // on by default
    input.click (stage.debleedTab, { 102, 14 });
    REQUIRE (gui::waitUntil ([&] { return parameter (processor, "debleed") < 0.5f; }));
    CHECK (selectedTab (processor) == 0);

    input.click (stage.debleedTab, { 40, 14 });
    REQUIRE (gui::waitUntil ([&] { return stage.debleedPanel.isVisible(); }));
    CHECK (selectedTab (processor) == 2);
    CHECK_FALSE (stage.gatePanel.isVisible());

    input.click (stage.debleedTab, { 40, 14 });
    REQUIRE (gui::waitUntil ([&] { return stage.gatePanel.isVisible(); }));
    CHECK (selectedTab (processor) == 0);
    CHECK (parameter (processor, "debleed") < 0.5f);

    // The Dynamics bar: a click without moving selects its tab, a drag changes its amount and not
    // the tab, its dot switches the section without switching, a second click returns to the gate.
    const auto dynamicsAmount = [&] { return parameter (processor, "transients"); };
    input.click (stage.dynamicsTab, { 40, 14 });
    REQUIRE (gui::waitUntil ([&] { return stage.dynamicsPanel.isVisible(); }));
    CHECK (selectedTab (processor) == 1);
    CHECK (dynamicsAmount() == Approx (100.0f));

    // Pressed away from the last click, so the press cannot pair with it into a double-click,
    // which opens the bar's number entry.
    input.drag (stage.dynamicsTab, { 75, 14 }, { 75 - 37, 14 });
    CHECK (settlesNear (dynamicsAmount, 50.0f, 2.0f)); // 74 pixels for the whole range
    CHECK (selectedTab (processor) == 1);

    REQUIRE (parameter (processor, "transientsOn") > 0.5f);
    input.click (stage.dynamicsTab, { 102, 14 });
    REQUIRE (gui::waitUntil ([&] { return parameter (processor, "transientsOn") < 0.5f; }));
    CHECK (selectedTab (processor) == 1);

    input.click (stage.dynamicsTab, { 40, 14 });
    REQUIRE (gui::waitUntil ([&] { return stage.gatePanel.isVisible(); }));
    CHECK (selectedTab (processor) == 0);

    // The threshold fader, from -12 dB (handle top at y 30 of 157), up by 30 pixels: +15.6 dB.
    REQUIRE (threshold() == Approx (-12.0f));
    input.drag (stage.faders, { 14, 32 }, { 14, 2 });
    CHECK (settlesNear (threshold, -12.0f + 78.0f * 30.0f / 150.0f, 0.6f));

    // The threshold line, from there down by 40 pixels: -20.8 dB.
    const auto before = threshold();
    const auto lineY = juce::roundToInt ((157.0 - 4.0) * (6.0 - before) / 78.0) + 2;
    input.drag (stage.lines, { 200, lineY }, { 200, lineY + 40 });
    CHECK (settlesNear (threshold, before - 78.0f * 40.0f / 150.0f, 0.6f));

    // A double-click on the line returns it to -12 dB.
    const auto resetY = juce::roundToInt ((157.0 - 4.0) * (6.0 - threshold()) / 78.0) + 2;
    input.click (stage.lines, { 100, resetY }, 2);
    CHECK (gui::waitUntil ([&] { return threshold() == Approx (-12.0f); }));
}
