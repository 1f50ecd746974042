#pragma once

#include "gui/controls/OmbrelRotaryControlStraight.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ombrel::gui
{
/** The gate panel (tab 0): input and spike, floor, attack and hold on the upper row; threshold,
    return, release (or the sync division while the release follows the tempo) and lookahead on
    the lower row. The sync switch over the release dial chooses between the two. The panel
    paints nothing of its own: the editor's background shows through. */
class MainPanel : public juce::Component
{
public:
    explicit MainPanel (juce::AudioProcessorValueTreeState& parameters);
    ~MainPanel() override;

    void resized() override;

    OmbrelRotaryControlStraight inputGain, threshold, thresholdReturn, floor, attack, hold, release;
    OmbrelSyncRotaryControl releaseSync;
    OmbrelRotaryControlStraight lookahead, spike;
    juce::DrawableButton syncSwitch { "Sync Switch", juce::DrawableButton::ImageRaw };

private:
    void showReleaseForSyncState();

    std::unique_ptr<juce::Drawable> syncOffImage, syncOnImage;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanel)
};
} // namespace ombrel::gui
