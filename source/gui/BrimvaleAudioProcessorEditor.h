#pragma once

#include "gui/BrimvaleEditorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ombrel
{
class BrimvaleAudioProcessor;
}

namespace ombrel::gui
{
/** The drag handle in the editor's bottom-right corner. */
class OmbrelResizeCorner : public juce::ResizableCornerComponent
{
public:
    OmbrelResizeCorner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* sizeLimits);

    void paint (juce::Graphics&) override;
};

/** The plug-in's editor. The whole interface is laid out once at its natural size and scaled as a
    whole, one to three times, so no layout code knows about the scale. The scale is stored in the
    state ("scale_fac_id" on the root) and comes back with it. */
class BrimvaleAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit BrimvaleAudioProcessorEditor (BrimvaleAudioProcessor&);
    ~BrimvaleAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr float minimumScale = 1.0f;
    static constexpr float maximumScale = 3.0f;

    /** The scale stored in a state tree: 1 when absent; a value outside 1 to 3 (a hand-edited or
        damaged state) is limited to that range, and one that is no number reads as absent. */
    static float storedScale (const juce::ValueTree& state);

    const juce::Identifier scaleFactorID { "scale_fac_id" };
    BrimvaleAudioProcessor& processor;
    BrimvaleEditorComponent editorComponent;
    OmbrelResizeCorner resizeCorner;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrimvaleAudioProcessorEditor)
};
} // namespace ombrel::gui
