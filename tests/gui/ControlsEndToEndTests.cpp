#include "core/Config.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"
#include "gui/controls/PresetBar.h"
#include "gui/controls/SliderSetup.h"
#include "presets/PresetManager.h"
#include "support/ControlFixture.h"
#include "support/RealInput.h"
#include "support/TestSupport.h"

#include <catch2/catch.hpp>

namespace gui = test_support::gui;

namespace
{
/** The gate panel's threshold dial and the preset bar, where the editor puts them, bound to a
    real processor and a preset library on a folder of test presets. */
struct ControlsStage : juce::Component
{
    ControlsStage (ombrel::BrimvaleAudioProcessor& processor, const juce::File& presetFolder)
        : threshold (processor.mParameters, "threshold", 50.0, false),
          library (processor, presetFolder.getFullPathName().toStdString()),
          presetActions (library, processor, presetButtons, presetLabel)
    {
        setName ("sorvanta controls end-to-end");
        setLookAndFeel (&lookAndFeel);

        ombrel::gui::setupStraightSlider (this, threshold, ombrel::config::Gate::threshold);
        threshold.lookAndFeel.captionColour = ombrel::colours::dial_label_text;
        threshold.lookAndFeel.valueColour = ombrel::colours::dial_value_text;
        threshold.lookAndFeel.trackColour = ombrel::colours::dial_label_background;
        threshold.lookAndFeel.fillColour = ombrel::colours::dial_fill;

        for (auto& button : presetButtons)
            addAndMakeVisible (button);
        addAndMakeVisible (presetLabel);
        setSize (450, 430);
    }

    ~ControlsStage() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        // The gate panel lies at y 250; its threshold dial at (55, 83) in it.
        threshold.setBounds (55, 250 + 83, 71, 47);
        ombrel::gui::PresetBarActions::layout (presetButtons, presetLabel, getWidth(), getHeight());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF221C2B)); }

    ombrel::OmbrelGeneralLookAndFeel lookAndFeel;
    OmbrelRotaryControlStraight threshold;
    ombrel::PresetManager library;
    ombrel::gui::PresetBarActions::Buttons presetButtons;
    OmbrelPresetLabel presetLabel;
    ombrel::gui::PresetBarActions presetActions;
};
} // namespace

TEST_CASE ("End to end: real drags, typing and clicks on a dial and the preset bar change the parameters", "[gui][e2e]")
{
    // Two presets with their own thresholds, written through the library.
    const auto folder = test_support::freshTemporaryFolder ("controls-end-to-end");
    {
        gui::ProcessorFixture writer;
        ombrel::PresetManager library (writer.processor, folder.getFullPathName().toStdString());
        for (const auto& [label, value] : { std::pair { "Alpha", -30.0f }, std::pair { "Beta", -20.0f } })
        {
            writer.set ("threshold", value);
            REQUIRE (library.savePreset (folder.getChildFile (label).getFullPathName().toStdString() + ".ovb"));
        }
    }

    gui::ProcessorFixture host;
    ControlsStage stage (host.processor, folder);
    gui::DesktopWindow window (stage, 450, 430);
    gui::RealInput input (stage);

    const auto threshold = [&] { return host.valueOf ("threshold"); };
    const juce::Point<int> track { 35, 23 }, valueText { 35, 38 }, caption { 35, 6 };
    auto& dial = stage.threshold;

    // 20 pixels right at 89 pixels for the 78 dB range.
    REQUIRE (threshold() == Approx (-12.0f));
    input.drag (dial, track, track + juce::Point<int> (20, 0), 4);
    REQUIRE (gui::waitUntil ([&] { return threshold() > 0.0f; }));
    CHECK (threshold() == Approx (-12.0f + 78.0f * 20.0f / 89.0f).margin (0.3));

    // With Shift held, 90 pixels left at 897 pixels for the range. The first move with Shift
    // starts the drag again where the pointer is, so it may not count: 80 to 90 pixels do.
    const auto beforeFine = threshold();
    input.keyDown ("shift");
    input.press (dial, track);
    input.moveInSteps (dial, track, track - juce::Point<int> (90, 0), 9);
    input.release();
    input.keyUp ("shift");
    REQUIRE (gui::waitUntil ([&] { return threshold() < beforeFine - 78.0f * 70.0f / 897.0f; }));
    CHECK (threshold() <= beforeFine - 78.0f * 80.0f / 897.0f + 0.05f);
    CHECK (threshold() >= beforeFine - 78.0f * 90.0f / 897.0f - 0.05f);

    // A double-click on the value text opens the entry with the number selected; typing replaces it.
    input.click (dial, valueText, 2);
    REQUIRE (gui::waitUntil ([&] { return dial.isEntering() && dial.editor.hasKeyboardFocus (false); }));
    input.typeText ("-30.5");
    input.key ("Return");
    REQUIRE (gui::waitUntil ([&] { return ! dial.isEntering(); }));
    CHECK (threshold() == Approx (-30.5f));

    // A double-click anywhere else resets to the default.
    input.click (dial, caption, 2);
    REQUIRE (gui::waitUntil ([&] { return threshold() == Approx (-12.0f); }));
    CHECK_FALSE (dial.isEntering());

    // The preset bar's next button loads the first listed preset and shows its name.
    const auto first = juce::String (ombrel::PresetManager::getLabelText (stage.library.getPresetList().front()));
    const auto expected = first == "Alpha" ? -30.0f : -20.0f;
    input.click (stage.presetButtons[OmbrelPresetButton::next], { 7, 7 });
    REQUIRE (gui::waitUntil ([&] { return stage.presetLabel.text == first; }));
    CHECK (threshold() == Approx (expected));
    CHECK (host.processor.mPresetName.get() == first);
}
