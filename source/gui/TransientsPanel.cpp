/*
 * Builds and lays out the Dynamics panel's six dials and decides which of them accept input. Each
 * dial is attached to its parameter in the initialiser list and then coloured by setUpPanelDial.
 * enableDials combines three flags. The owner sets dynamicsOn and listenActive from outside and
 * then calls it, while fatActive follows the fat dial's own value. The panel paints only its
 * background; the dials draw themselves.
 */
#include "gui/TransientsPanel.h"

#include "core/Config.h"
#include "gui/PanelDials.h"
#include "gui/Palette.h"

namespace ombrel::gui
{
using namespace config;

// dimValueZero makes fat and punch draw dimmed while at 0; the other four never dim.
TransientsPanel::TransientsPanel (juce::AudioProcessorValueTreeState& tree)
    : fat (tree, Transients::fat.id, dimValueZero, true),
      punch (tree, Transients::punch.id, dimValueZero, true),
      speed (tree, Transients::speed.id, dimValueNever, false),
      duration (tree, Transients::sustainDuration.id, dimValueNever, false),
      outputClipType (tree, Transients::outputClipType.id, dimValueNever, false),
      outputGain (tree, Transients::outputGain.id, dimValueNever, false)
{
    const auto& colours = effectDialColours();
    // Fat, duration and speed take the first fill; punch, clip type and gain take the second.
    setUpPanelDial (*this, fat, Transients::fat, colours::fx_dial_fill, colours);
    setUpPanelDial (*this, duration, Transients::sustainDuration, colours::fx_dial_fill, colours);
    setUpPanelDial (*this, speed, Transients::speed, colours::fx_dial_fill, colours);
    setUpPanelDial (*this, punch, Transients::punch, colours::fx_dial_fill2, colours);
    setUpPanelDial (*this, outputClipType, Transients::outputClipType, colours::fx_dial_fill2, colours);
    // The clip type's values read as words, so it uses the light cut.
    useWordValueFont (outputClipType);
    setUpPanelDial (*this, outputGain, Transients::outputGain, colours::fx_dial_fill2, colours);

    fat.onValueChange = [this]
    {
        fatActive = fat.getValue() != 0.0;
        enableDials();
    };
    // Run once so fatActive and the enabled states match the stored value before any change.
    fat.onValueChange();
}

TransientsPanel::~TransientsPanel()
{
    // Clears the lambda that captures this, so nothing can call back into the panel while its
    // members are torn down.
    fat.onValueChange = nullptr;
}

void TransientsPanel::enableDials()
{
    // Example: Dynamics on, listen off, fat 0: fat, punch, clip type and gain are enabled; speed
    // and duration are disabled.
    const auto on = dynamicsOn && ! listenActive;

    for (auto* dial : { &fat, &punch, &outputClipType, &outputGain })
        dial->setEnabled (on);

    // Speed and duration shape the fat: without it they do nothing.
    for (auto* dial : { &speed, &duration })
        dial->setEnabled (on && fatActive);
}

void TransientsPanel::paint (juce::Graphics& g)
{
    g.fillAll (colours::fxBackgroundFill);
}

void TransientsPanel::resized()
{
    const auto width = getWidth(), height = getHeight();

    for (auto* dial : { &fat, &punch, &speed, &duration, &outputClipType, &outputGain })
        dial->setSize (panelDialWidth, panelDialHeight);

    const auto top = juce::jmin (17, height);
    // The second row starts halfway down the space below the 17-pixel top margin: a height of 111
    // gives 17 + 47 = 64. The jmin calls keep both values inside a panel shorter than the margin.
    const auto secondRowY = top + juce::jmin ((int) ((height - top) * 0.5), height - top);
    // The upper row is centred 23 pixels below the margin, about half a dial's height of 47.
    const auto centreX = width / 2, centreY = top + 23;

    // Punch, fat and clip type sit 130 pixels apart around the centre.
    punch.setCentrePosition (centreX - 130, centreY);
    fat.setCentrePosition (centreX, centreY);
    outputClipType.setCentrePosition (centreX + 130, centreY);

    // Speed ends about 12 pixels left of the centre and duration starts 12 right of it. For width
    // 400: speed at x 187 - 71 = 116, duration at 212, and gain at 400 - 71 - 25 = 304.
    speed.setTopLeftPosition ((int) (centreX - 12.07) - panelDialWidth, secondRowY);
    duration.setTopLeftPosition (centreX + 12, secondRowY);
    outputGain.setTopLeftPosition (width - panelDialWidth - 25, secondRowY);
}
} // namespace ombrel::gui
