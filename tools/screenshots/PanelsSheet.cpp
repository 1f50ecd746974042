// The gate, Dynamics and Debleed panels in their enable states, over the editor's background.

#include "ContactSheet.h"

#include "core/PluginProcessor.h"
#include "gui/DebleedPanel.h"
#include "gui/MainPanel.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/TransientsPanel.h"

#include "SorvantaBinaryData.h"

namespace
{
/** A panel where the editor puts it: (0, 250, 450, 150) of the 450 x 430 background. */
struct PanelStage : juce::Component
{
    // Holds only a reference. Each panel is declared before its stage, so the panel outlives it.
    explicit PanelStage (juce::Component& panelToShow)
        : panel (panelToShow)
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (panel);
        panel.setBounds (0, 0, 450, 150);
        setSize (450, 150);
    }

    ~PanelStage() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        // The flat fill comes first, so the area is still covered if the background image fails to
        // load.
        g.fillAll (juce::Colour (0xFFE8E9EB));
        // The image is three times the 450 x 430 layout. The source rectangle starts at 750 (250 ×
        // 3) and is 1350 × 450 (450 × 3 by 150 × 3), which scales the strip at y 250 to 400 down
        // onto 150 px.
        const auto background = juce::ImageCache::getFromMemory (SorvantaBinaryData::background_png, SorvantaBinaryData::background_pngSize);
        if (background.isValid())
            g.drawImage (background, 0, 0, 450, 150, 0, 250 * 3, 1350, 150 * 3);
    }

    juce::Component& panel;
    ombrel::OmbrelGeneralLookAndFeel lookAndFeel;
};

// Takes a value in the parameter's own units and converts it with convertTo0to1 before notifying
// the host.
void set (juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

const screenshots::SheetRegistration panels { "panels", [] (screenshots::ContactSheet& sheet)
{
    // One processor and one tree serve all three rows. Values set in an earlier row, such as
    // return 6 dB, are still in place when later panels are drawn.
    ombrel::BrimvaleAudioProcessor processor;
    auto& tree = processor.mParameters;

    {
        sheet.beginRow ("gate panel");
        ombrel::gui::MainPanel panel (tree);
        PanelStage stage (panel);
        sheet.add ("defaults", stage);

        set (tree, "syncSwitch", 1.0f);
        set (tree, "return", 6.0f);
        set (tree, "lookahead", 2.5f);
        sheet.add ("sync on, return 6 dB, lookahead 2.5 ms", stage);

        // What the editor does while the side chain is listened to.
        for (auto* dial : { &panel.threshold, &panel.thresholdReturn, &panel.attack, &panel.release, &panel.hold,
                            &panel.floor, &panel.lookahead })
            dial->setEnabled (false);
        panel.releaseSync.setEnabled (false);
        panel.syncSwitch.setEnabled (false);
        sheet.add ("side-chain listen on", stage);
    }

    {
        sheet.beginRow ("Dynamics panel");
        ombrel::gui::TransientsPanel panel (tree);
        PanelStage stage (panel);

        // Each state gives the power flag, the listen flag and the fat value for one cell.
        struct State
        {
            const char* caption;
            bool on, listen;
            float fat;
        };

        for (const auto& s : { State { "on, fat 0: speed and duration off", true, false, 0.0f },
                               State { "on, fat 60 %", true, false, 60.0f },
                               State { "section off", false, false, 60.0f },
                               State { "listening", true, true, 60.0f } })
        {
            set (tree, "fat", s.fat);
            panel.dynamicsOn = s.on;
            panel.listenActive = s.listen;
            // Called after both flags are assigned, so the dials take their enabled state from the
            // current combination.
            panel.enableDials();
            sheet.add (s.caption, stage);
        }
    }

    {
        sheet.beginRow ("Debleed panel");
        ombrel::gui::DebleedPanel panel (tree);
        PanelStage stage (panel);

        struct State
        {
            const char* caption;
            bool on, listen;
            float lp, hp;
        };

        // The first state has hp at 0; its caption records the hp mode and release dials drawn off
        // in that case.
        for (const auto& s : { State { "on, lp 40 %, hp 0: hp mode and release off", true, false, 40.0f, 0.0f },
                               State { "on, both 40 %", true, false, 40.0f, 40.0f },
                               State { "section off", false, false, 40.0f, 40.0f },
                               State { "listening", true, true, 40.0f, 40.0f } })
        {
            set (tree, "lpFreq", s.lp);
            set (tree, "hpFreq", s.hp);
            panel.debleedOn = s.on;
            panel.listenActive = s.listen;
            panel.enableDials();
            sheet.add (s.caption, stage);
        }
    }
} };
} // namespace
