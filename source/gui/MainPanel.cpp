/*
 * Lays out and binds the gate panel's ten dials in two rows, plus a sync toggle that chooses which
 * release control shows. The free-time release dial and the synced-division dial share one
 * position. The sync toggle's handler shows exactly one of them, and it runs once at construction
 * so the visible dial matches the stored sync state. The editor reaches into this panel to disable
 * its gate controls while the side chain is being listened to.
 */
#include "gui/MainPanel.h"

#include "core/Config.h"
#include "gui/PanelDials.h"
#include "gui/Palette.h"

#include "SorvantaBinaryData.h"

namespace ombrel::gui
{
namespace
{
    using namespace config;

    // Recolours the sync icon into the given colour; if parsing fails it returns null, and the
    // button then has no picture for that state.
    std::unique_ptr<juce::Drawable> syncIconIn (juce::Colour colour)
    {
        auto icon = juce::Drawable::createFromImageData (SorvantaBinaryData::sync_svg, (size_t) SorvantaBinaryData::sync_svgSize);
        if (icon != nullptr)
            icon->replaceColour (colours::sync_icon_on_old, colour);
        return icon;
    }
} // namespace

MainPanel::MainPanel (juce::AudioProcessorValueTreeState& tree)
    : inputGain (tree, Gate::inputGain.id, dimValueZero, true),
      threshold (tree, Gate::threshold.id, dimValueNever, false),
      thresholdReturn (tree, Gate::thresholdReturn.id, dimValueZero, true),
      floor (tree, Gate::floor.id, dimValueZero, true),
      attack (tree, Gate::attack.id, dimValueZero, true),
      hold (tree, Gate::hold.id, dimValueZero, true),
      release (tree, Gate::release.id, dimValueNever, false),
      releaseSync (tree, Gate::releaseSync.id, Gate::SyncDivisionsNames),
      lookahead (tree, Gate::lookAhead.id, dimValueZero, true),
      spike (tree, Gate::spike.id, dimValueZero, true)
{
    const auto& colours = gateDialColours();
    setUpPanelDial (*this, threshold, Gate::threshold, colours::dial_fill, colours);
    setUpPanelDial (*this, thresholdReturn, Gate::thresholdReturn, colours::dial_fill, colours);
    setUpPanelDial (*this, floor, Gate::floor, colours::dial_fill, colours);
    setUpPanelDial (*this, attack, Gate::attack, colours::dial_fill, colours);
    setUpPanelDial (*this, hold, Gate::hold, colours::dial_fill, colours);
    setUpPanelDial (*this, release, Gate::release, colours::dial_fill, colours);
    setUpPanelDial (*this, releaseSync, Gate::releaseSync, colours::dial_fill, colours);
    setUpPanelDial (*this, lookahead, Gate::lookAhead, colours::dial_fill, colours);
    setUpPanelDial (*this, inputGain, Gate::inputGain, colours::dial_special_fill, colours);
    setUpPanelDial (*this, spike, Gate::spike, colours::dial_special_fill, colours);

    // The off and on pictures are separate recoloured copies of the same icon.
    syncOffImage = syncIconIn (colours::syncIconOff);
    syncOnImage = syncIconIn (colours::syncIconOn);
    syncSwitch.setImages (syncOffImage.get(), nullptr, nullptr, nullptr, syncOnImage.get());
    syncSwitch.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00000000));
    syncSwitch.setClickingTogglesState (true);
    syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, Gate::syncSwitch.id, syncSwitch);
    addAndMakeVisible (syncSwitch); // after the dials: in front of the release dial's corner

    // The handler is installed after the attachment has set the toggle, so it is called once by
    // hand to show the right release dial.
    syncSwitch.onStateChange = [this] { showReleaseForSyncState(); };
    showReleaseForSyncState();
}

MainPanel::~MainPanel()
{
    // Cleared so a state change during teardown cannot reach release dials that are already
    // destroyed.
    syncSwitch.onStateChange = nullptr;
}

void MainPanel::showReleaseForSyncState()
{
    const auto synced = syncSwitch.getToggleState();
    release.setVisible (! synced);
    releaseSync.setVisible (synced);
}

void MainPanel::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto top = juce::jmin (17, height);
    // With a panel height of 150: top 17 and rows of (150 - 17) * 0.5 = 66 pixels, so the second
    // row starts at y 83.
    const auto rowHeight = juce::jmin ((int) ((height - top) * 0.5), height - top);
    const auto secondRowY = top + rowHeight;

    // Upper row, between 17-pixel margins: two dials, a gap, one, a gap, two.
    auto upper = juce::Rectangle<int> (17, top, juce::jmax (0, width - 34), rowHeight);
    // At width 450 the inner width is 416, so each of the two gaps is (416 - 355) * 0.5 = 30
    // pixels.
    const auto upperGap = (int) ((juce::jmax (0, width - 34) - 355) * 0.5);
    inputGain.setTopLeftPosition (upper.removeFromLeft (panelDialWidth).getPosition());
    spike.setTopLeftPosition (upper.removeFromLeft (panelDialWidth).getPosition());
    upper.removeFromLeft (upperGap);
    floor.setTopLeftPosition (upper.removeFromLeft (panelDialWidth).getPosition());
    upper.removeFromLeft (upperGap);
    attack.setTopLeftPosition (upper.removeFromLeft (panelDialWidth).getPosition());
    hold.setTopLeftPosition (upper.removeFromLeft (panelDialWidth).getPosition());

    // Lower row, over the full width, three equal gaps.
    auto lower = juce::Rectangle<int> (0, secondRowY, width, height - secondRowY);
    // At width 450 each gap is (450 - 284) / 3 = 55 pixels.
    const auto lowerGap = (int) ((width - 284) * (1.0 / 3.0));
    lower.removeFromLeft (lowerGap);
    threshold.setTopLeftPosition (lower.removeFromLeft (panelDialWidth).getPosition());
    thresholdReturn.setTopLeftPosition (lower.removeFromLeft (panelDialWidth).getPosition());
    lower.removeFromLeft (lowerGap);
    // Both release controls take the same place; showReleaseForSyncState keeps only one of them
    // visible.
    const auto releasePlace = lower.removeFromLeft (panelDialWidth).getPosition();
    release.setTopLeftPosition (releasePlace);
    releaseSync.setTopLeftPosition (releasePlace);
    lookahead.setTopLeftPosition (lower.removeFromLeft (panelDialWidth).getPosition());

    // A fixed place whatever the width: over the release dial's top-right corner at 450 pixels.
    syncSwitch.setBounds (308, secondRowY + 1, 16, 16);

    // setSize keeps each dial's top-left corner, so sizing after placing leaves the positions
    // intact; releaseSync is cast so that the list has a single pointer type.
    for (auto* dial : { &inputGain, &threshold, &thresholdReturn, &floor, &attack, &hold, &release,
                        static_cast<OmbrelRotaryControlStraight*> (&releaseSync), &lookahead, &spike })
        dial->setSize (panelDialWidth, panelDialHeight);
}
} // namespace ombrel::gui
