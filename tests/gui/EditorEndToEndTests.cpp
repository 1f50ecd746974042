// The whole editor window driven by real X input: the tab row, the icon buttons, the equaliser
// switch, the bar slider and the faders, then the resize corner, and the size the user chose
// coming back after the session is saved, the editor closed and opened again.

#include "core/PluginProcessor.h"
#include "gui/BrimvaleAudioProcessorEditor.h"
#include "support/GuiTestSupport.h"
#include "support/RealInput.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <memory>

namespace gui = test_support::gui;
using ombrel::gui::BrimvaleAudioProcessorEditor;

namespace
{
float parameter (ombrel::BrimvaleAudioProcessor& processor, const char* id)
{
    return processor.mParameters.getRawParameterValue (id)->load();
}

juce::var editorOnly (ombrel::BrimvaleAudioProcessor& processor, const char* id)
{
    return processor.mParameters.state.getChildWithName ("NonAudioParameters")[id];
}

bool isOn (ombrel::BrimvaleAudioProcessor& processor, const char* id) { return parameter (processor, id) > 0.5f; }
} // namespace

TEST_CASE ("End to end: the whole editor in a window, driven by real clicks and drags", "[gui][e2e][editor]")
{
    ombrel::BrimvaleAudioProcessor processor;
    auto editor = std::make_unique<BrimvaleAudioProcessorEditor> (processor);
    auto window = std::make_unique<gui::DesktopWindow> (*editor, editor->getWidth(), editor->getHeight());
    auto input = std::make_unique<gui::RealInput> (*editor);
    auto& ui = editor->editorComponent;

    // The preset bar names the processor's preset (its buttons' flows run in the preset bar's
    // own end-to-end test, on a folder of test presets).
    CHECK (ui.presetLabel.text == processor.mPresetName.get());

    // Tab row: the DEBLEED dot switches the section only, its text selects the Debleed panel.
    const auto debleedWasOn = isOn (processor, "debleed");
    input->click (ui.debleedTab, { 102, 14 });
    REQUIRE (gui::waitUntil ([&] { return isOn (processor, "debleed") != debleedWasOn; }));
    if (! debleedWasOn)
    {
        input->click (ui.debleedTab, { 102, 14 });
        REQUIRE (gui::waitUntil ([&] { return ! isOn (processor, "debleed"); }));
    }
    CHECK (ui.mainPanel.isVisible());
    input->click (ui.debleedTab, { 40, 14 });
    REQUIRE (gui::waitUntil ([&] { return ui.debleedPanel.isVisible(); }));
    CHECK ((int) editorOnly (processor, "SelectedTab") == 2);
    // The dials of a switched-off section are out of reach.
    CHECK_FALSE (ui.debleedPanel.hpFreq.isEnabled());

    // SIDE-CHAIN toggles its parameter.
    const auto sidechainWasOn = isOn (processor, "sidechainToggle");
    input->click (ui.sidechainButton, { 40, 14 });
    CHECK (gui::waitUntil ([&] { return isOn (processor, "sidechainToggle") != sidechainWasOn; }));

    // The listen icon: host parameter and editor-only value together, and the gate dials disabled.
    input->click (ui.listenButton, { 12, 12 });
    REQUIRE (gui::waitUntil ([&] { return isOn (processor, "sidechainListen"); }));
    CHECK ((bool) editorOnly (processor, "sidechainListen"));
    CHECK_FALSE (ui.mainPanel.threshold.isEnabled());
    input->click (ui.listenButton, { 12, 12 });
    REQUIRE (gui::waitUntil ([&] { return ! isOn (processor, "sidechainListen"); }));
    CHECK (ui.mainPanel.threshold.isEnabled());

    // The flip icon.
    input->click (ui.flipButton, { 12, 12 });
    CHECK (gui::waitUntil ([&] { return isOn (processor, "flip"); }));

    // The equaliser switch in the top bar hides the display and remembers it.
    auto& eqButton = *ui.nodeGraph.getTopBar().getLeftButtons().getFirst();
    REQUIRE (ui.nodeGraph.getDisplay().isVisible());
    input->click (eqButton, eqButton.getLocalBounds().getCentre());
    REQUIRE (gui::waitUntil ([&] { return ! ui.nodeGraph.getDisplay().isVisible(); }));
    CHECK_FALSE ((bool) editorOnly (processor, "eqDisplay"));

    // The CURVE bar: a drag to the left lowers it.
    const auto curveBefore = parameter (processor, "curve");
    input->drag (ui.curveSlider, { 80, 14 }, { 30, 14 });
    CHECK (gui::waitUntil ([&] { return parameter (processor, "curve") < curveBefore - 10.0f; }));

    // The threshold fader beside the meter, up by 30 pixels.
    const auto thresholdBefore = parameter (processor, "threshold");
    input->drag (ui.faderPair, { 14, 32 }, { 14, 2 });
    CHECK (gui::waitUntil ([&] { return parameter (processor, "threshold") > thresholdBefore + 10.0f; }));

    // The corner, dragged down and right by 225 × 215: one and a half times the natural size.
    const auto corner = editor->resizeCorner.getLocalBounds().getCentre();
    input->drag (editor->resizeCorner, corner, corner + juce::Point<int> (225, 215), 10);
    REQUIRE (gui::waitUntil ([&] { return editor->getHeight() == 645; }));
    CHECK (editor->getWidth() == 675);
    CHECK ((double) processor.mParameters.state.getProperty ("scale_fac_id") == Approx (1.5));

    // A click at the larger size still lands on its control.
    const auto flipBefore = isOn (processor, "flip");
    input->click (ui.flipButton, { 12, 12 });
    CHECK (gui::waitUntil ([&] { return isOn (processor, "flip") != flipBefore; }));

    // Save the session, close the editor, restore the session into a new instance, open again.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    input.reset();
    window.reset();
    editor.reset();

    ombrel::BrimvaleAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    BrimvaleAudioProcessorEditor reopened (restored);
    gui::DesktopWindow reopenedWindow (reopened, reopened.getWidth(), reopened.getHeight());
    CHECK (reopened.getWidth() == 675);
    CHECK (reopened.getHeight() == 645);
    CHECK (reopened.editorComponent.debleedPanel.isVisible());
    CHECK_FALSE (reopened.editorComponent.nodeGraph.getDisplay().isVisible());
}
