#pragma once

#include "gui/controls/OmbrelRotaryControlStraight.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ombrel::gui
{
/** The Debleed panel (tab 2): the high-pass filter's amount ("hpFreq"), mode and release on the
    left half, the low-pass filter's on the right half, the modes at the outer edges. Its dials work
    only while the Debleed section is on and the side chain is not being listened to; a filter's
    mode and release also need its amount away from 0, where the filter is off. */
class DebleedPanel : public juce::Component
{
public:
    explicit DebleedPanel (juce::AudioProcessorValueTreeState& parameters);
    ~DebleedPanel() override;

    /** Enables the dials by the rules above, from the four flags. */
    void enableDials();

    void paint (juce::Graphics&) override;
    void resized() override;

    OmbrelRotaryControlStraight lpRelease, lpFreq, lpAmount, hpRelease, hpFreq, hpAmount;

    bool listenActive = false; ///< side-chain listen is on
    bool debleedOn = false;    ///< the Debleed section is on
    bool lpFreqActive = false; ///< "lpFreq" is not 0
    bool hpFreqActive = false; ///< "hpFreq" is not 0

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebleedPanel)
};
} // namespace ombrel::gui
