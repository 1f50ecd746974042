/*
 * Builds the plug-in's whole editor surface at one fixed layout and keeps it in step with the
 * processor's state. The constructor binds each control to its host parameter or editor-only value
 * through attachments and managers, and hands the tab buttons and panels to the tab manager. It
 * then calls each click handler once, so button properties and panel flags match the loaded state
 * before anything is shown. The handlers push toggle states into button properties and panel
 * flags, and the panels then recompute their own enable states. A timer repaints the peak meter,
 * and paint draws the background artwork scaled to fit and centred, cached for each on-screen
 * pixel size.
 */
#include "gui/BrimvaleEditorComponent.h"

#include "gui/Palette.h"
#include "gui/controls/SliderSetup.h"

#include <SorvantaBinaryData.h>

namespace ombrel::gui
{
namespace
{
// Period of the meter repaint timer: 20 ms gives 50 repaints a second.
constexpr int meterTimerMs = 20;

// Pictures for the flip toggle from its two embedded SVGs, with colours in the order off, off
// hovered, on, on hovered.
IconToggleImages flipIcons()
{
    return { SorvantaBinaryData::flip_svg, (size_t) SorvantaBinaryData::flip_svgSize,
             SorvantaBinaryData::flip_on_svg, (size_t) SorvantaBinaryData::flip_on_svgSize,
             { colours::flipIconOff, colours::flip_icon_hover, colours::flip_icon_on, colours::flip_icon_hover_on } };
}

// The same for the listen toggle, using the solo colours of the palette.
IconToggleImages listenIcons()
{
    return { SorvantaBinaryData::listen_svg, (size_t) SorvantaBinaryData::listen_svgSize,
             SorvantaBinaryData::listen_on_svg, (size_t) SorvantaBinaryData::listen_on_svgSize,
             { colours::soloIconOff, colours::solo_icon_hover, colours::solo_icon_on, colours::solo_icon_hover_on } };
}
} // namespace

// Members are built in declaration order, so presetButtons and presetLabel already exist when
// presetActions receives them.
BrimvaleEditorComponent::BrimvaleEditorComponent (BrimvaleAudioProcessor& p)
    : processor (p),
      parameters (p.mParameters),
      displayData (p.acquireDisplayData()),
      flipImages (flipIcons()),
      listenImages (listenIcons()),
      nodeGraph (p, p.mParameters, p.mDataSource),
      tabManager (p.mParameters, config::non_audio_parameters::sSelectedTab.key),
      transientsPanel (p.mParameters),
      debleedPanel (p.mParameters),
      mainPanel (p.mParameters),
      peakMeter (p.mDataSource),
      faderPair (p.mParameters, config::Gate::threshold.id, config::Gate::thresholdReturn.id),
      presetManager (p),
      presetActions (presetManager, p, presetButtons, presetLabel)
{
    // The processor feeds the frame's gate view from the audio thread from now on.
    processor.setVisualisation (nodeGraph.getGateView());

    setUpIconButtons();
    setUpEqualiserToggle();

    // The first tab has no button in this list, while each of the three tabs gets its panel; the
    // tab manager is also given the key of the editor-only selected-tab value.
    tabManager.setTabs ({ nullptr, &dynamicsTab.component, &debleedTab.component },
                        { { &mainPanel }, { &transientsPanel }, { &debleedPanel } });

    // The panels are added hidden; which of them shows is left to the tab manager that was handed
    // them above.
    addChildComponent (mainPanel);
    addChildComponent (transientsPanel);
    addChildComponent (debleedPanel);

    setWantsKeyboardFocus (true);
    // If loading fails the image is invalid, and paint then draws only the flat fill.
    background = juce::ImageCache::getFromMemory (SorvantaBinaryData::background_png, SorvantaBinaryData::background_pngSize);

    for (auto& button : presetButtons)
        addAndMakeVisible (button);
    // The label spans the whole bar and lets clicks through to the buttons over it.
    addAndMakeVisible (presetLabel);
    presetLabel.toBack();

    setUpTabRow();

    peakMeter.setFont (juce::Font (Fonts::light()).withHeight (14.0f));
    peakMeter.setOutputBarColour (colours::gate_graph_area);
    addAndMakeVisible (peakMeter);

    // Each fader of the pair has its own look and feel, so the threshold and return handles can
    // take different colours.
    faderPair.thresholdSlider.getOmbrelLookAndFeel().handleColour = colours::meters_handle_fill1;
    faderPair.returnSlider.getOmbrelLookAndFeel().handleColour = colours::meters_handle_fill2;
    // In front of the meter it lies over.
    addAndMakeVisible (faderPair);

    // The graph's threshold and return lines get the hovered property while the pointer is over
    // them.
    mouseStateManager.addComponent (nodeGraph.getLines().thresholdLine);
    mouseStateManager.addComponent (nodeGraph.getLines().returnLine);
    addAndMakeVisible (nodeGraph);

    // The natural size is one third of the artwork's pixel size, rounded up to whole pixels: an
    // artwork of 1350 x 1290 gives 450 x 430. The next line changes only the size and keeps the
    // current position.
    const auto artwork = background.getBounds().toFloat();
    naturalBounds = artwork.transformedBy (juce::AffineTransform::scale (1.0f / 3.0f)).getSmallestIntegerContainer();
    setBounds (naturalBounds.withPosition (getPosition()));

    // Started once the meter exists, since every tick repaints it.
    startTimer (meterTimerMs);
    // Set after every child has been added; the destructor clears it again before the members are
    // destroyed.
    setLookAndFeel (&generalLookAndFeel);
}

void BrimvaleEditorComponent::setUpIconButtons()
{
    flipImages.applyTo (flipButton);
    addAndMakeVisible (flipButton);
    // The attachment sets the button from the parameter at once and keeps both in step.
    // buttonAttachments is declared after every control, so the attachments are destroyed before
    // the buttons they refer to.
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (parameters, config::Gate::flip.id, flipButton));

    listenImages.applyTo (listenButton);
    addAndMakeVisible (listenButton);
    // The editor-only value first, then the host parameter: the attachment sets the button to the
    // parameter at once, and every change of the button from then on also writes the editor-only
    // value and runs the handler, so both stay equal while an editor is open.
    listenManager = std::make_unique<NonAudioBooleanManager> (parameters, config::non_audio_parameters::sidechainListen.id, listenButton,
                                                              [this] (bool listening) { listenChanged (listening); });
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (parameters, config::Gate::sidechainListen.id, listenButton));
}

// The EQ toggle is created here and handed to the graph's top bar, which takes ownership of it;
// its component ID is the key of the eqDisplay value.
void BrimvaleEditorComponent::setUpEqualiserToggle()
{
    auto eqButton = std::make_unique<juce::TextButton> ("EQ");
    eqButton->setComponentID (config::non_audio_parameters::eqDisplay.id);
    eqButton->setClickingTogglesState (true);
    eqButton->getProperties().set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, OmbrelGeneralLookAndFeel::topBarToggle);
    eqButton->setColour (juce::TextButton::textColourOnId, colours::topbar_text);
    eqButton->setColour (juce::TextButton::buttonOnColourId, colours::dot_icon_active);
    eqButton->setAlwaysOnTop (true);

    // The reference is taken before the move, because the unique_ptr is empty afterwards;
    // graphManager reaches the button, now living in the top bar, through this reference.
    auto& button = *eqButton;
    nodeGraph.getTopBar().addLeftButton (std::move (eqButton));
    graphManager = std::make_unique<GraphManager> (parameters, button, nodeGraph);
}

// The four tab-row controls are bound to their parameters before any handler is installed.
// Attachments set toggle states as soon as they are made, while no onStateChange exists yet, so
// each handler is then called once by hand; otherwise properties and panel flags would keep their
// defaults until the first click.
void BrimvaleEditorComponent::setUpTabRow()
{
    for (auto* c : std::initializer_list<juce::Component*> { &sidechainButton, &curveSlider, &dynamicsTab, &debleedTab })
        addAndMakeVisible (c);

    // The dynamics tab's dot is bound to the transient switch and its slider to the transients
    // amount.
    setUpToggle (dynamicsTab.dot, config::Macro::transientSwitch);
    setUpToggle (sidechainButton, config::Macro::sidechainToggle);
    sidechainButton.onStateChange = [this] { sidechainChanged(); };
    sidechainChanged();
    setUpBarSlider (dynamicsTab.component, config::Macro::transients);

    // The Debleed tab's main button and its dot both carry the label, but only the dot is attached
    // to the debleed parameter; the main button is the control given to the tab manager.
    debleedTab.component.setButtonText (config::Macro::debleed.label);
    mouseStateManager.addComponent (debleedTab.component);
    debleedTab.dot.setButtonText (config::Macro::debleed.label);
    mouseStateManager.addComponent (debleedTab.dot);
    // No setUpToggle here, because ComponentWithSideDotButton already makes the dot toggle on
    // click.
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (parameters, config::Macro::debleed.id, debleedTab.dot));
    setUpBarSlider (curveSlider, config::Macro::curve);

    // The button-type properties choose how the general look and feel draws each button.
    debleedTab.component.getProperties().set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, OmbrelGeneralLookAndFeel::tabButton);
    sidechainButton.getProperties().set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, OmbrelGeneralLookAndFeel::toggleWithDot);

    debleedTab.dot.onStateChange = [this] { debleedChanged(); };
    debleedChanged();
    dynamicsTab.dot.onStateChange = [this] { dynamicsChanged(); };
    dynamicsChanged();
}

BrimvaleEditorComponent::~BrimvaleEditorComponent()
{
    // No child may still refer to the look and feel while the members go.
    setLookAndFeel (nullptr);
}

// Makes the button toggle on click, labels it, adds hover marking and ties its state to the
// boolean parameter descriptor.id; buttonAttachments owns the attachment.
void BrimvaleEditorComponent::setUpToggle (juce::Button& button, const config::BooleanDescriptor& descriptor)
{
    button.setClickingTogglesState (true);
    button.setButtonText (descriptor.label);
    mouseStateManager.addComponent (button);
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (parameters, descriptor.id, button));
}

void BrimvaleEditorComponent::setUpBarSlider (OmbrelSlider& slider, const config::SliderDescriptor<float>& descriptor)
{
    // setupBarSlider returns a unique_ptr, and release hands its attachment to the OwnedArray,
    // which deletes it with the editor.
    sliderAttachments.add (gui::setupBarSlider (slider, descriptor, parameters).release());
}

void BrimvaleEditorComponent::listenChanged (bool listening)
{
    // While the detection signal is heard, the gate's own controls would change nothing audible;
    // the input gain and the spike still act on what is heard.
    for (auto* c : std::initializer_list<juce::Component*> { &mainPanel.threshold, &mainPanel.thresholdReturn, &mainPanel.attack,
                                                             &mainPanel.release, &mainPanel.releaseSync, &mainPanel.hold,
                                                             &mainPanel.floor, &mainPanel.lookahead, &mainPanel.syncSwitch })
        c->setEnabled (! listening);

    // Each panel combines this flag with its own state inside enableDials, so the flag is stored
    // first and the dials are recomputed after.
    debleedPanel.listenActive = listening;
    debleedPanel.enableDials();
    transientsPanel.listenActive = listening;
    transientsPanel.enableDials();
}

void BrimvaleEditorComponent::sidechainChanged()
{
    // Only the enabled property changes here; the look and feel reads it when it paints the
    // button.
    sidechainButton.getProperties().set (OmbrelGeneralLookAndFeel::sEnabledIdentifier, sidechainButton.getToggleState());
}

void BrimvaleEditorComponent::debleedChanged()
{
    const auto on = debleedTab.dot.getToggleState();
    // Setting a property does not repaint by itself, so the whole tab is repainted to show the new
    // dot state on the main button.
    debleedTab.component.getProperties().set (OmbrelGeneralLookAndFeel::sEnabledIdentifier, on);
    debleedTab.repaint();
    debleedPanel.debleedOn = on;
    debleedPanel.enableDials();
}

void BrimvaleEditorComponent::dynamicsChanged()
{
    // Stores the dot state and then lets the panel recompute which dials are enabled.
    transientsPanel.dynamicsOn = dynamicsTab.dot.getToggleState();
    transientsPanel.enableDials();
}

// The artwork is scaled to fit whole inside the component and centred. For example, in a 500 x 430
// component a 1350 x 1290 image gets scale min(0.370, 0.333) = 0.333 and an x offset of (500 -
// 450) / 2 = 25.
void BrimvaleEditorComponent::paint (juce::Graphics& g)
{
    // This flat fill shows in the side margins when the aspect ratios differ, and it is the whole
    // picture when the artwork is missing.
    g.fillAll (juce::Colour (0xFFE8E9EB));

    if (! background.isValid())
        return;

    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto imageWidth = (float) background.getWidth(), imageHeight = (float) background.getHeight();
    const auto scale = juce::jmin (width / imageWidth, height / imageHeight);
    const auto offset = juce::Point<float> ((width - imageWidth * scale) / 2.0f, (height - imageHeight * scale) / 2.0f);

    // The artwork is resampled once per size on the screen and then copied pixel for pixel: a
    // meter repainting every 20 ms would otherwise resample it behind itself each time, and
    // repaints of different regions would round its edges differently.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // At a pixel scale of 2 and a scale of 1/3, the 1350 x 1290 artwork is cached at 900 x 860.
    // jmax keeps the size at least 1 for a tiny component.
    const auto pixelWidth = juce::jmax (1, juce::roundToInt (imageWidth * scale * pixelScale));
    const auto pixelHeight = juce::jmax (1, juce::roundToInt (imageHeight * scale * pixelScale));
    if (scaledBackground.getWidth() != pixelWidth || scaledBackground.getHeight() != pixelHeight)
        scaledBackground = background.rescaled (pixelWidth, pixelHeight, juce::Graphics::highResamplingQuality);

    // Scaling by 1 / pixelScale brings the cached pixels back to their logical size, and the
    // translation centres the image.
    g.drawImageTransformed (scaledBackground, juce::AffineTransform::scale (1.0f / pixelScale).translated (offset));
}

// Layout in fixed pixels for the natural width, with only the right edges of the graph and tab row
// following the width.
void BrimvaleEditorComponent::resized()
{
    const auto width = getWidth(), height = getHeight();

    PresetBarActions::layout (presetButtons, presetLabel, width, height);

    nodeGraph.setBounds (84, 46, width - 84, 174);
    peakMeter.setBounds (21, 46, 54, 174);
    faderPair.setBounds (20, 63, 18, 157);

    // At width 450 the strip spans x 84 to 449: listen takes 425 to 449, there is a 4-pixel gap,
    // and flip takes 397 to 421.
    auto iconStrip = juce::Rectangle<int> (84, 42, width - 85, 24);
    listenButton.setBounds (iconStrip.removeFromRight (24));
    iconStrip.removeFromRight (4);
    flipButton.setBounds (iconStrip.removeFromRight (24));

    const auto tabTop = juce::jmin (221, height);
    auto tabRow = juce::Rectangle<int> (0, tabTop, width, juce::jmin (28, height - 221));
    // At width 450 a column is 112 pixels: sidechain 112, gap, curve 112, gap, dynamics 111, gap
    // and Debleed 111, for 449 pixels in all.
    const auto column = (int) (0.25 * width);
    sidechainButton.setBounds (tabRow.removeFromLeft (column));
    tabRow.removeFromLeft (1);
    curveSlider.setBounds (tabRow.removeFromLeft (column));
    tabRow.removeFromLeft (1);
    dynamicsTab.setBounds (tabRow.removeFromLeft (column - 1));
    tabRow.removeFromLeft (1);
    debleedTab.setBounds (tabRow.removeFromLeft (column - 1));

    // The bottom 30 pixels are left for the preset bar; at height 430 the panels span y 250 to
    // 400, just under the tab row that ends at 249.
    const auto presetBarHeight = juce::jmin (30, height);
    const auto panelTop = juce::jmin (250, height - presetBarHeight);
    for (auto* panel : std::initializer_list<juce::Component*> { &mainPanel, &transientsPanel, &debleedPanel })
        panel->setBounds (0, panelTop, width, (height - presetBarHeight) - panelTop);
}

// Repaints the meter 50 times a second; the meter reads its levels when it paints.
void BrimvaleEditorComponent::timerCallback()
{
    peakMeter.repaint();
}
} // namespace ombrel::gui
