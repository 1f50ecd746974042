// The level meter with the threshold and return faders over it, the side-chain spectrum and the
// gate view with its threshold and return lines, fed by the processor playing the drum fixture.

#include "ContactSheet.h"

#include "core/PluginProcessor.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"
#include "gui/visualisation/OmbrelPeakMeter.h"
#include "gui/visualisation/OmbrelSpectrum.h"
#include "gui/visualisation/OmbrelThresholdReturnSlider.h"
#include "support/DrumFixture.h"
#include "support/RunningProcessor.h"

namespace
{
// Shared by every Playing and every bare RunningProcessor in the sheet, so the fixtures and
// processors agree on rate.
constexpr double sampleRate = 48000.0;

/** The processor playing the drum fixture, with the display data switched on as an open editor
    switches it on. */
struct Playing
{
    // The settings arrive by copy. Their sample rate and hit count are always overwritten, so a
    // caller such as the loud row can only change the other fields.
    explicit Playing (test_support::DrumFixtureSettings settings = {})
    {
        settings.sampleRate = sampleRate;
        settings.numHits = 12; // 3.1 s: the gate view's whole history
        fixture = test_support::makeDrumFixture (settings);
        // Set at construction, so every Playing starts at -25 dB threshold and 6 dB return,
        // matching the row captions.
        running.set ("threshold", -25.0f);
        running.set ("return", 6.0f);
    }

    /** Plays up to a moment of the fixture (seconds from the start). */
    void playUntil (double seconds)
    {
        // Playback only moves forward. It clamps to the fixture's end, and a moment at or before
        // the current position processes nothing. So successive calls feed only the stretch since
        // the last one, which keeps the meters' history continuous.
        const auto end = juce::jmin (fixture.getNumSamples(), fixture.samplesFor (seconds));
        if (end <= position)
            return;

        // The stretch is copied channel for channel from both the main and side-chain fixtures,
        // starting at the current position.
        juce::AudioBuffer<float> main (2, end - position), side (2, end - position);
        for (int ch = 0; ch < 2; ++ch)
        {
            main.copyFrom (ch, 0, fixture.main, ch, position, end - position);
            side.copyFrom (ch, 0, fixture.sideChain, ch, position, end - position);
        }
        running.process (main, &side);
        // Recording the new position is what makes the next call continue from here rather than
        // replay from the start.
        position = end;
    }

    test_support::RunningProcessor running { sampleRate, 480 };
    // Declared after running, so the handle is taken once the processor exists and is released
    // before the processor is destroyed.
    ombrel::DataSource::Handle displayData = running.processor.acquireDisplayData();
    test_support::DrumFixture fixture;
    int position = 0;
};

/** The meter with the fader pair over its input bar, placed as in the editor. */
struct MeterStage : juce::Component
{
    explicit MeterStage (ombrel::BrimvaleAudioProcessor& processor)
        : meter (processor.mDataSource),
          faders (processor.mParameters, "threshold", "return")
    {
        meter.setOutputBarColour (ombrel::colours::gate_graph_area);
        faders.thresholdSlider.getOmbrelLookAndFeel().handleColour = ombrel::colours::meters_handle_fill1;
        faders.returnSlider.getOmbrelLookAndFeel().handleColour = ombrel::colours::meters_handle_fill2;
        addAndMakeVisible (meter);
        addAndMakeVisible (faders);
        // The faders start 17 px down and overlap the meter's leftmost 18 px, which places them
        // over its input bar.
        meter.setBounds (1, 0, 54, 174);
        faders.setBounds (0, 17, 18, 157);
        setSize (56, 174);
    }

    OmbrelPeakMeter meter;
    OmbrelThresholdReturnSlider faders;
};

/** The gate view behind the spectrum and the line pair, as the node-graph frame stacks them. */
struct GraphStage : juce::Component
{
    // The view is shared with the processor through setVisualisation, so the layer shown here is
    // the one the processor feeds.
    explicit GraphStage (ombrel::BrimvaleAudioProcessor& processor)
        : view (std::make_shared<ombrel::BrimvaleAudioProcessor::Visualisation> (processor)),
          spectrum (processor.mDataSource),
          lines (processor.mParameters, "threshold", "return")
    {
        processor.setVisualisation (view);
        spectrum.setFillColour (ombrel::colours::GRAPG_FFT_FILL);
        spectrum.setOutlineColour (ombrel::colours::GRAPG_FFT_BORDER);

        // All three layers get the same bounds. Each addAndMakeVisible puts its child in front, so
        // the gate view is at the back, then the spectrum, then the lines.
        for (auto* c : std::initializer_list<juce::Component*> { view.get(), &spectrum, &lines })
        {
            addAndMakeVisible (c);
            c->setBounds (0, 0, 366, 157);
        }
        setSize (366, 157);
    }

    void show (bool gateView, bool spectrumShown, bool linesShown)
    {
        view->setVisible (gateView);
        spectrum.setVisible (spectrumShown);
        lines.setVisible (linesShown);
    }

    std::shared_ptr<ombrel::BrimvaleAudioProcessor::Visualisation> view;
    OmbrelSpectrum spectrum;
    OmbrelThresholdReturnSliderLines lines;
};

// Changes only the two parameters. Nothing is replayed, so the meter keeps whatever it last
// received.
void setLevels (test_support::RunningProcessor& running, float threshold, float returnDb)
{
    running.set ("threshold", threshold);
    running.set ("return", returnDb);
}

const screenshots::SheetRegistration meters { "meters", [] (screenshots::ContactSheet& sheet)
{
    {
        sheet.beginRow ("level meter with the drum fixture playing (threshold -25 dB, return 6 dB)");
        Playing playing;
        MeterStage stage (playing.running.processor);

        // The moments are in rising order, because playUntil cannot go back.
        for (const auto& [caption, seconds] : { std::pair { "a hit's onset", 0.352 }, std::pair { "a hit's tail", 0.42 },
                                                std::pair { "between hits", 0.6 }, std::pair { "after the last hit", 2.1 } })
        {
            playing.playUntil (seconds);
            // Called after each step and before each capture, so the faders are drawn with
            // whatever it sets for the current levels.
            stage.faders.checkTransparency();
            sheet.add (caption, stage);
        }

        // A second processor for the clipping cell. It has full-peak hits and +6 dB input gain,
        // which is set before anything plays so the first hit already reaches the meter boosted.
        test_support::DrumFixtureSettings loud;
        loud.hitPeak = 1.0f;
        Playing clipping (loud);
        clipping.running.set ("inputGain", 6.0f);
        MeterStage clippingStage (clipping.running.processor);
        clipping.playUntil (0.352);
        sheet.add ("input +6 dB: the input clips", clippingStage);
    }

    {
        sheet.beginRow ("fader pair: threshold / return");
        test_support::RunningProcessor running (sampleRate, 480);
        MeterStage stage (running.processor);

        // The captions format threshold with no decimals and return with two, for example "-12 /
        // 1.99", so neighbouring returns such as 1.99 and 2.00 stay distinguishable.
        for (const auto& [threshold, returnDb] : { std::pair { -12.0f, 0.0f }, std::pair { -12.0f, 1.99f }, std::pair { -12.0f, 2.0f },
                                                   std::pair { -20.0f, 12.0f }, std::pair { 6.0f, 24.0f }, std::pair { -72.0f, 24.0f } })
        {
            setLevels (running, threshold, returnDb);
            stage.faders.checkTransparency();
            sheet.add (juce::String (threshold, 0) + " / " + juce::String (returnDb, 2), stage);
        }
    }

    // One processor and graph serve both final rows. The three seconds are played once, and the
    // later cells only change levels, properties and visibility.
    Playing playing;
    GraphStage graph (playing.running.processor);
    playing.playUntil (3.0);

    sheet.beginRow ("gate view after three seconds of drums, with the threshold and return lines");
    graph.show (true, false, true);
    sheet.add ("threshold -25 dB, return 6 dB", graph);

    const auto& hovered = ombrel::OmbrelGeneralLookAndFeel::sHoveredIdentifier;
    graph.lines.thresholdLine.getProperties().set (hovered, true);
    // Hover and levels are restored right after the capture, so the spectrum row draws the lines
    // at -25 / 6, unhovered.
    setLevels (playing.running, -40.0f, 0.0f);
    sheet.add ("threshold -40 dB hovered, return 0", graph);
    graph.lines.thresholdLine.getProperties().set (hovered, false);
    setLevels (playing.running, -25.0f, 6.0f);

    sheet.beginRow ("side-chain spectrum of the drums");
    graph.show (false, true, false);
    sheet.add ("spectrum alone", graph);
    graph.show (true, true, true);
    // The gate view is dimmed behind the spectrum, as the caption describes for a selected node.
    graph.view->setAlpha (0.7f);
    sheet.add ("over the gate view, under the lines (a node selected)", graph);
} };
} // namespace
