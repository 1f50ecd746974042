/*
 * Builds an editor that lays out editorComponent once at its natural bounds and scales it by a
 * transform. The constructor reads the scale from the processor state and sizes the window with
 * it. The constrainer holds the window between 1x and 3x the natural size at the natural aspect
 * ratio, and every resize works out the scale again and writes it back into the state.
 */
#include "gui/BrimvaleAudioProcessorEditor.h"

#include "core/PluginProcessor.h"

#include <cmath>

namespace ombrel::gui
{
OmbrelResizeCorner::OmbrelResizeCorner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* sizeLimits)
    : juce::ResizableCornerComponent (componentToResize, sizeLimits)
{
}

void OmbrelResizeCorner::paint (juce::Graphics& g)
{
    juce::ResizableCornerComponent::paint (g);
}

//==============================================================================
float BrimvaleAudioProcessorEditor::storedScale (const juce::ValueTree& state)
{
    // The property is void when it is absent, which falls back to the minimum.
    const auto& stored = state.getProperty ("scale_fac_id");
    if (stored.isVoid())
        return minimumScale;

    // A stored 5.0 is limited to 3 and a stored 0.5 to 1; an infinite or NaN value counts as
    // absent.
    const auto scale = static_cast<double> (stored);
    if (! std::isfinite (scale))
        return minimumScale;

    return juce::jlimit (minimumScale, maximumScale, static_cast<float> (scale));
}

BrimvaleAudioProcessorEditor::BrimvaleAudioProcessorEditor (BrimvaleAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      editorComponent (p),
      resizeCorner (this, getConstrainer())
{
    addAndMakeVisible (editorComponent);
    addAndMakeVisible (resizeCorner);

    // The window opens at the stored scale, limited to what the constrainer allows, so that a
    // damaged state cannot open a window larger than the screen.
    const auto scale = storedScale (processor.mParameters.state);
    const auto natural = editorComponent.naturalBounds;

    setResizable (true, false);
    // At a scale of 1.5, natural bounds of 800x500 become 1200x750.
    setBounds (getX(), getY(), (int) (scale * (float) natural.getWidth()), (int) (scale * (float) natural.getHeight()));

    auto* sizeLimits = getConstrainer();
    // Limits run from the natural size up to three times it in each direction.
    sizeLimits->setSizeLimits (natural.getWidth(), natural.getHeight(),
                                (int) maximumScale * natural.getWidth(), (int) maximumScale * natural.getHeight());
    sizeLimits->setFixedAspectRatio ((double) ((float) natural.getWidth() / (float) natural.getHeight()));
}

BrimvaleAudioProcessorEditor::~BrimvaleAudioProcessorEditor() = default;

void BrimvaleAudioProcessorEditor::paint (juce::Graphics&) {}

void BrimvaleAudioProcessorEditor::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto natural = editorComponent.naturalBounds;

    // The child keeps its natural size; only the transform below enlarges it.
    editorComponent.setBounds (natural.withPosition (0, 0));

    // A square handle 2.5% of the width on a side, placed in the bottom-right corner.
    const auto cornerSize = (int) (0.025f * width);
    resizeCorner.setBounds ((int) (0.975f * width), (int) (height - 0.025f * width), cornerSize, cornerSize);

    // Only the height decides: the fixed aspect ratio keeps the width in step.
    const auto scale = juce::jlimit (minimumScale, maximumScale, height / (float) natural.getHeight());
    // Written on every resize with no undo manager, so the state always carries the latest scale.
    processor.mParameters.state.setProperty (scaleFactorID, (double) scale, nullptr);

    editorComponent.setTransform (juce::AffineTransform::scale (scale));
}
} // namespace ombrel::gui
