// The whole editor as a host shows it, after the demo drum track has played through the processor
// keyed from its side-chain: each tab, with and without an equaliser node selected, at the natural
// size and at twice that. Each picture is also written on its own (editor-<tab>[-node]-<n>x.png).

#include "ContactSheet.h"

#include "render/DemoTracks.h"
#include "core/PluginProcessor.h"
#include "gui/BrimvaleAudioProcessorEditor.h"
#include "support/GuiTestSupport.h"
#include "support/RunningProcessor.h"

namespace
{
namespace gui = test_support::gui;

/** Plays the demo tracks through the processor in short stretches, letting the editor's timers run
    between them as they would while a host plays. */
void playDemo (test_support::RunningProcessor& running)
{
    const auto demo = ombrel::render::DemoTracks::make();
    const auto stretch = (int) (0.05 * ombrel::render::DemoTracks::sampleRate);

    for (int start = 0; start < demo.drums.getNumSamples(); start += stretch)
    {
        const auto length = juce::jmin (stretch, demo.drums.getNumSamples() - start);
        juce::AudioBuffer<float> main (2, length), side (2, length);
        for (int ch = 0; ch < 2; ++ch)
        {
            main.copyFrom (ch, 0, demo.drums, ch % demo.drums.getNumChannels(), start, length);
            side.copyFrom (ch, 0, demo.sidechain, ch % demo.sidechain.getNumChannels(), start, length);
        }

        running.process (main, &side);
        gui::runMessageLoopFor (4);
    }
}

struct Tab
{
    int index;
    const char* name;
};

juce::Image pictureAt (ombrel::gui::BrimvaleAudioProcessorEditor& editor, int scale)
{
    editor.setSize (450 * scale, 430 * scale);
    gui::runMessageLoopFor (30);
    return gui::snapshotOf (editor);
}
} // namespace

static screenshots::SheetRegistration editorSheet { "editor", [] (screenshots::ContactSheet& sheet)
{
    test_support::RunningProcessor running (ombrel::render::DemoTracks::sampleRate, 512);
    ombrel::gui::BrimvaleAudioProcessorEditor editor (running.processor);

    // The renderer's demo settings: the factory preset that keys the gate from the side-chain.
    editor.editorComponent.presetManager.loadPreset (SORVANTA_FACTORY_PRESET_FOLDER "/Side-chain Keyed.ovb");
    playDemo (running);

    auto nonAudio = running.processor.mParameters.state.getChildWithName ("NonAudioParameters");
    auto& selection = editor.editorComponent.nodeGraph.getNodeGraphParameters().getSelection();
    const auto setNormalised = [&running] (const char* id, float value)
    { running.processor.mParameters.getParameter (id)->setValueNotifyingHost (value); };

    for (const auto& tab : { Tab { 0, "gate" }, Tab { 1, "dynamics" }, Tab { 2, "debleed" } })
    {
        // A user opening an effect's tab switches the effect on and turns its main dial up.
        if (tab.index == 1)
        {
            setNormalised ("transientsOn", 1.0f);
            setNormalised ("fat", 0.4f);
            setNormalised ("punch", 0.6f);
        }
        else if (tab.index == 2)
        {
            setNormalised ("debleed", 1.0f);
            setNormalised ("hpFreq", 0.3f);
        }

        nonAudio.setProperty ("SelectedTab", tab.index, nullptr);
        sheet.beginRow (juce::String (tab.name) + " tab");

        for (const bool nodeSelected : { false, true })
        {
            selection.reset();
            if (nodeSelected)
                selection.set (2, true);
            gui::runMessageLoopFor (60);

            for (const auto scale : { 1, 2 })
            {
                const auto picture = pictureAt (editor, scale);
                const auto name = "editor-" + juce::String (tab.name) + (nodeSelected ? "-node-" : "-") + juce::String (scale) + "x";
                sheet.addSeparatePicture (name, picture);
                if (scale == 1)
                    sheet.addImage (nodeSelected ? "node 3 selected" : "no node selected", picture);
            }
        }
    }

    selection.reset();
    editor.setSize (450, 430);
} };
