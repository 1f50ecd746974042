/*
 * Lays out and binds six dials for the two debleed filters. The lpFreq and hpFreq value handlers
 * keep the lpFreqActive and hpFreqActive flags current. enableDials combines those flags with
 * debleedOn and listenActive, which the editor sets, so every change to any of the four must be
 * followed by a call to enableDials.
 */
#include "gui/DebleedPanel.h"

#include "core/Config.h"
#include "gui/PanelDials.h"
#include "gui/Palette.h"

namespace ombrel::gui
{
using namespace config;

DebleedPanel::DebleedPanel (juce::AudioProcessorValueTreeState& tree)
    : lpRelease (tree, Debleed::lpRelease.id, dimValueNever, false),
      lpFreq (tree, Debleed::lpFreq.id, dimValueZero, true),
      lpAmount (tree, Debleed::lpAmount.id, dimValueNever, false),
      hpRelease (tree, Debleed::hpRelease.id, dimValueNever, false),
      hpFreq (tree, Debleed::hpFreq.id, dimValueZero, true),
      hpAmount (tree, Debleed::hpAmount.id, dimValueNever, false)
{
    const auto& colours = effectDialColours();
    setUpPanelDial (*this, lpRelease, Debleed::lpRelease, colours::fx_dial_fill2, colours);
    setUpPanelDial (*this, lpFreq, Debleed::lpFreq, colours::fx_dial_fill2, colours);
    setUpPanelDial (*this, lpAmount, Debleed::lpAmount, colours::fx_dial_fill2, colours);
    // Both amount dials show their values in the word font.
    useWordValueFont (lpAmount);
    setUpPanelDial (*this, hpAmount, Debleed::hpAmount, colours::fx_dial_fill, colours);
    useWordValueFont (hpAmount);
    setUpPanelDial (*this, hpFreq, Debleed::hpFreq, colours::fx_dial_fill, colours);
    setUpPanelDial (*this, hpRelease, Debleed::hpRelease, colours::fx_dial_fill, colours);

    lpFreq.onValueChange = [this]
    {
        lpFreqActive = lpFreq.getValue() != 0.0;
        enableDials();
    };
    hpFreq.onValueChange = [this]
    {
        hpFreqActive = hpFreq.getValue() != 0.0;
        enableDials();
    };
    // Run once so the two flags match the stored values before the first enableDials.
    lpFreq.onValueChange();
    hpFreq.onValueChange();
}

DebleedPanel::~DebleedPanel()
{
    // Cleared because the handlers touch other dials and call enableDials, which must not run
    // while the members are being destroyed.
    lpFreq.onValueChange = nullptr;
    hpFreq.onValueChange = nullptr;
}

void DebleedPanel::enableDials()
{
    // Example: with Debleed on, listen off and lpFreq at 0, lpFreq stays enabled so it can be
    // raised again, while lpRelease and lpAmount are disabled.
    const auto on = debleedOn && ! listenActive;

    // A filter at amount 0 is off: its mode and release have nothing to act on.
    lpFreq.setEnabled (on);
    lpRelease.setEnabled (on && lpFreqActive);
    lpAmount.setEnabled (on && lpFreqActive);
    hpFreq.setEnabled (on);
    hpRelease.setEnabled (on && hpFreqActive);
    hpAmount.setEnabled (on && hpFreqActive);
}

void DebleedPanel::paint (juce::Graphics& g)
{
    g.fillAll (colours::fxBackgroundFill);
}

void DebleedPanel::resized()
{
    const auto width = getWidth(), height = getHeight();

    for (auto* dial : { &lpRelease, &lpFreq, &lpAmount, &hpRelease, &hpFreq, &hpAmount })
        dial->setSize (panelDialWidth, panelDialHeight);

    const auto top = juce::jmin (17, height);
    // With a panel height of 150: top 17 and (150 - 17) * 0.5 = 66, so the second row starts at y
    // 83.
    const auto secondRowY = top + juce::jmin ((int) ((height - top) * 0.5), height - top);
    const auto leftWidth = juce::jmin ((int) (width * 0.5), width);

    // Low-pass on the right half, high-pass on the left; the modes at the outer edges.
    const auto rightCentre = (width - leftWidth) / 2 + leftWidth;
    lpFreq.setTopLeftPosition (rightCentre - 35, top);
    lpRelease.setTopLeftPosition (rightCentre - panelDialWidth - 12, secondRowY);
    lpAmount.setTopLeftPosition (rightCentre + 12, secondRowY);

    const auto leftCentre = leftWidth / 2;
    hpFreq.setTopLeftPosition (leftCentre - 35, top);
    hpAmount.setTopLeftPosition (leftCentre - panelDialWidth - 12, secondRowY);
    hpRelease.setTopLeftPosition (leftCentre + 12, secondRowY);
}
} // namespace ombrel::gui
