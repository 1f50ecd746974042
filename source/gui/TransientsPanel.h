#pragma once

#include "gui/controls/OmbrelRotaryControlStraight.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ombrel::gui
{
/** The Dynamics panel (tab 1): punch, fat and the output clip on the upper row; the fat's speed
    and duration and the output gain on the lower row. Its dials work only while the Dynamics
    section is on and the side chain is not being listened to; speed and duration also need fat. */
class TransientsPanel : public juce::Component
{
public:
    explicit TransientsPanel (juce::AudioProcessorValueTreeState& parameters);
    ~TransientsPanel() override;

    /** Enables the dials by the rules above, from the three flags. */
    void enableDials();

    void paint (juce::Graphics&) override;
    void resized() override;

    OmbrelRotaryControlStraight fat, punch, speed, duration, outputClipType, outputGain;

    bool listenActive = false; ///< side-chain listen is on
    bool fatActive = false;    ///< "fat" is not 0
    bool dynamicsOn = false;   ///< the Dynamics section is on

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransientsPanel)
};
} // namespace ombrel::gui
