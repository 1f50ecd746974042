// The side-chain equaliser editor: top bar, response curve and node handles over the live spectrum
// and gate view of the drum fixture, for no, one and three selected nodes and with a node soloed;
// then each filter type alone, and the handles' states up close.

#include "ContactSheet.h"

#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/node_graph/NodeGraphWithDynamicVisualisation.h"
#include "support/DrumFixture.h"
#include "support/GuiTestSupport.h"
#include "support/RunningProcessor.h"

namespace
{
using Frame = ombrel::node_graph::gui::NodeGraphWithDynamicVisualisation<ombrel::BrimvaleAudioProcessor>;

constexpr double sampleRate = 48000.0;

struct NodeSetting
{
    int type;
    float frequency, quality, gain;
};

// A drum-bus side-chain equaliser: rumble out, boxiness cut, attack lifted, cymbals tamed.
const NodeSetting drumBusNodes[] = {
    { 4, 40.0f, 0.707f, 0.0f },   // HP
    { 1, 100.0f, 0.707f, -4.0f }, // LO SHELF
    { 2, 380.0f, 2.0f, -8.0f },   // PEAK
    { 2, 1800.0f, 1.0f, 7.0f },   // PEAK
    { 3, 6000.0f, 0.707f, -6.0f },// HI SHELF
    { 0, 14000.0f, 0.707f, 0.0f },// LP
};

/** The editor's frame at its size in the editor, on a processor that has played three seconds of
    drums through it (so the spectrum and gate view are live), under the editor's look and feel. */
struct EqualizerStage : juce::Component
{
    EqualizerStage()
        : frame (running.processor, running.processor.mParameters, running.processor.mDataSource)
    {
        setLookAndFeel (&lookAndFeel);
        running.processor.setVisualisation (frame.getGateView());

        auto toggle = std::make_unique<juce::TextButton> ("EQ");
        toggle->getProperties().set (ombrel::OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, 2);
        toggle->setColour (juce::TextButton::textColourOnId, ombrel::colours::topbar_text);
        toggle->setColour (juce::TextButton::buttonOnColourId, ombrel::colours::dot_icon_active);
        toggle->setClickingTogglesState (true);
        toggle->setToggleState (true, juce::dontSendNotification);
        frame.getTopBar().addLeftButton (std::move (toggle));

        addAndMakeVisible (frame);
        frame.setBounds (0, 0, 366, 174);
        setSize (366, 174);

        running.set ("threshold", -30.0f);
        running.set ("return", 6.0f);
        for (int i = 0; i < 6; ++i)
            setNode (i, drumBusNodes[i]);
    }

    ~EqualizerStage() override
    {
        running.processor.setVisualisation (nullptr);
        setLookAndFeel (nullptr);
    }

    void setNode (int node, const NodeSetting& s)
    {
        const auto n = juce::String (node);
        running.set ("filterType" + n, (float) s.type);
        running.set ("filterFreq" + n, s.frequency);
        running.set ("filterQual" + n, s.quality);
        running.set ("filterGain" + n, s.gain);
    }

    void play (double seconds)
    {
        test_support::DrumFixtureSettings settings;
        settings.sampleRate = sampleRate;
        settings.numHits = juce::roundToInt (seconds / settings.hitSpacingSeconds);
        auto drums = test_support::makeDrumFixture (settings);
        running.process (drums.main, &drums.sideChain);
    }

    void select (std::initializer_list<int> nodes, bool solo = false)
    {
        auto& model = frame.getNodeGraphParameters();
        model.getSelection().reset();
        for (auto node : nodes)
            model.getSelection().set (node, true);
        model.getSoloValue() = solo;
        settle();
    }

    /** Lets the frame take in the changes, as an open editor does between paints. */
    void settle()
    {
        test_support::gui::dispatchPendingMessages();
        frame.getTopBar().updateGUI();
        // The display sets its dimming when it paints; paint once so the picture shows the new alpha.
        frame.getDisplay().createComponentSnapshot (frame.getDisplay().getLocalBounds());
    }

    test_support::RunningProcessor running { sampleRate, 480 };
    ombrel::DataSource::Handle displayData = running.processor.acquireDisplayData();
    ombrel::OmbrelGeneralLookAndFeel lookAndFeel;
    Frame frame;
};

/** One handle, drawn in a state. */
struct HandleStage : juce::Component
{
    HandleStage()
    {
        addAndMakeVisible (handle);
        handle.setTopLeftPosition (4, 4);
        setSize (24, 24);
    }

    ombrel::node_graph::gui::HorizonHandle handle { 0 };
};

const screenshots::SheetRegistration equaliser { "equaliser", [] (screenshots::ContactSheet& sheet)
{
    {
        EqualizerStage stage;
        stage.play (3.0);

        sheet.beginRow ("equaliser editor over the drums' side-chain spectrum and gate view");
        stage.select ({});
        sheet.add ("no node selected: dimmed curve, threshold lines in front", stage);

        stage.select ({ 3 });
        sheet.add ("node 3 selected: its boxes in the top bar", stage);

        stage.select ({ 1, 2, 3 });
        stage.frame.getTopBar().getGainChangeLabel().onValueChange (-2.5f);
        stage.play (0.5);
        stage.settle();
        sheet.add ("nodes 1 to 3 selected and lowered 2.5 dB: the change labels", stage);

        stage.select ({ 3 }, true);
        sheet.add ("node 3 soloed: its band", stage);
    }

    {
        EqualizerStage stage;
        for (int i = 0; i < 6; ++i)
            stage.setNode (i, { 2, ombrel::config::sDefaultFreqValues[(size_t) i], 0.707f, 0.0f });

        sheet.beginRow ("each filter type alone on node 3, soloed (LP and HP ignore quality and gain)");
        const char* names[] = { "LP 1.8 kHz", "LO SHELF 1.8 kHz +9 dB, Q 0.7", "PEAK 1.8 kHz +9 dB, Q 1", "HI SHELF 1.8 kHz -9 dB, Q 3", "HP 1.8 kHz" };
        const NodeSetting settings[] = { { 0, 1800.0f, 1.0f, 0.0f }, { 1, 1800.0f, 0.707f, 9.0f }, { 2, 1800.0f, 1.0f, 9.0f },
                                         { 3, 1800.0f, 3.0f, -9.0f }, { 4, 1800.0f, 1.0f, 0.0f } };

        for (size_t i = 0; i < std::size (settings); ++i)
        {
            stage.setNode (3, settings[i]);
            stage.select ({ 3 }, true);
            stage.play (1.5);
            stage.settle();
            sheet.add (names[i], stage);
        }
    }

    {
        sheet.beginRow ("node handles");
        HandleStage stage;
        sheet.add ("idle", stage);
        stage.handle.getProperties().set (ombrel::OmbrelGeneralLookAndFeel::sHoveredIdentifier, true);
        sheet.add ("idle, hovered", stage);
        stage.handle.getProperties().set (ombrel::OmbrelGeneralLookAndFeel::sHoveredIdentifier, false);
        stage.handle.setSelected (true);
        sheet.add ("selected", stage);
        stage.handle.setSolo (true);
        sheet.add ("selected, soloed", stage);
    }
} };
} // namespace
