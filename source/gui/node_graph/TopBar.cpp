/*
 * Builds the strip above the equaliser display and keeps it in step with the node selection. The
 * constructor creates one set of value boxes per node, three group-change labels, captions and a
 * solo button, all hidden until updateGUI shows the ones the selection calls for; a 100 ms timer
 * calls updateGUI, which lays the bar out again through resized. A change label reports the
 * group's total change; the move functions subtract the change the display's reference already
 * records to get the step still to apply, and moveGroup applies that step to every selected node,
 * clamped so that none leaves its range.
 */
#include "gui/node_graph/TopBar.h"

#include "core/Config.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"

#include <cmath>

namespace ombrel::node_graph::gui
{
namespace
{
    // Used both to build the editors and to walk the nodes in moveGroup; the descriptor's node
    // list is indexed with at(), which throws if it holds fewer nodes.
    constexpr int numNodes = 6;
    constexpr int refreshPeriodMs = 100;

    // Widths of the row's pieces after the solo button, left to right. The value slots hold the
    // widest values of the value font ("13.0 khz", "-12.5 db", "0.71") with a gap before the next
    // caption; the row still ends left of the flip and listen buttons that lie over its right end.
    constexpr int captionWidth = 26, frequencySlotWidth = 46, gainSlotWidth = 42, qualitySlotWidth = 26, typeSlotWidth = 53;

    juce::Font valueFont()
    {
        return juce::Font (ombrel::Fonts::small()).withHeight (15.0f);
    }

    juce::Font captionFont()
    {
        return juce::Font (ombrel::Fonts::book()).withHeight (11.0f);
    }

    // The look-and-feel and the text editor get the same font and colour, so the shown value and
    // the text being typed look alike; applyFontToAllText restyles text already present.
    void setUpEditBox (OmbrelEditBoxControl& box)
    {
        box.lookAndFeel.valueFont = valueFont();
        box.lookAndFeel.valueColour = colours::topbar_text;
        box.editor.setFont (valueFont());
        box.editor.applyFontToAllText (valueFont());
        box.editor.setColour (juce::TextEditor::textColourId, colours::topbar_text);
        box.editor.setColour (juce::TextEditor::highlightedTextColourId, colours::topbar_text);
    }

    /** How one of a node's values moves with the group: by octaves (frequency) or by units. */
    struct GroupMove
    {
        // Pointer to member naming which of a node's parameters the move touches; a node whose set
        // holds null for it is skipped.
        juce::AudioParameterFloat* NodeGraphParameters::NodeParameterSet::*parameter;
        bool inOctaves;

        // Example: in octaves, 1000 with a change of 1 gives 2000; in units, 3 with a change of 1
        // gives 4.
        float shifted (float value, float change) const
        {
            return inOctaves ? value * std::exp2 (change) : value + change;
        }

        // Inverse of shifted: in octaves, 1000 to 500 gives -1. A from of 0 gives an infinite or
        // NaN result, which the finiteness check in moveGroup stops.
        float changeBetween (float from, float to) const
        {
            return inOctaves ? std::log2 (to / from) : to - from;
        }
    };

    /** Moves every selected node by the same change, shortened so that none leaves its range. */
    void moveGroup (NodeGraphParameters& model, const GroupMove& move, float change)
    {
        auto& selection = model.getSelection();

        // The first pass shrinks the change node by node: each selected node clamps its shifted
        // value to its range, and the change becomes what that node allowed. Example in dB: +6 on
        // gains 10 and 20 under a maximum of 24 leaves 6 after the first node and 4 after the
        // second.
        for (int i = 0; i < numNodes; ++i)
        {
            auto* parameter = model.getParameterSet (i).*(move.parameter);
            if (! selection.isSelected (i) || parameter == nullptr)
                continue;

            const auto value = parameter->get();
            const auto& range = parameter->range;
            const auto limited = juce::jlimit (range.start, range.end, move.shifted (value, change));
            change = move.changeBetween (value, limited);
        }

        // When the change is not finite, nothing is written.
        if (! std::isfinite (change))
            return;

        // The second pass applies the one final change to every selected node, so in octave mode
        // their ratios are kept and in unit mode their differences; each write notifies the host.
        for (int i = 0; i < numNodes; ++i)
        {
            auto* parameter = model.getParameterSet (i).*(move.parameter);
            if (! selection.isSelected (i) || parameter == nullptr)
                continue;

            parameter->setValueNotifyingHost (parameter->convertTo0to1 (move.shifted (parameter->get(), change)));
        }
    }
} // namespace

//==============================================================================
OmbrelNodeEditor::OmbrelNodeEditor (juce::AudioProcessorValueTreeState& parameters, int node)
    : frequencyBox (parameters, config::nodeGraphDescriptor.nodes.at ((size_t) node).frequency.id),
      gainBox (parameters, config::nodeGraphDescriptor.nodes.at ((size_t) node).gain.id),
      qualityBox (parameters, config::nodeGraphDescriptor.nodes.at ((size_t) node).quality.id),
      typeBox (parameters, config::nodeGraphDescriptor.nodes.at ((size_t) node).type.id)
{
    // The type box is left out: it is a combo box, set up separately below.
    for (auto* box : { &frequencyBox, &gainBox, &qualityBox })
        setUpEditBox (*box);

    gainBox.setTextValueSuffix (" db");

    typeBox.lookAndFeel.font = captionFont();
    typeBox.setColour (juce::ComboBox::textColourId, colours::topbar_text);
    // Item ids start at 1, so the choice index i becomes item id i + 1.
    typeBox.addItemList (ombrel::node_graph::sFilterTypes, 1);

    // Shows the node's stored type at once; the asynchronous notification makes listeners run
    // later, not inside the constructor. A type parameter that is not a choice leaves the box
    // unselected.
    if (auto* type = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (config::nodeGraphDescriptor.nodes.at ((size_t) node).type.id)))
        typeBox.setSelectedItemIndex (type->getIndex(), juce::sendNotificationAsync);
}

//==============================================================================
TopBar::TopBar (juce::AudioProcessorValueTreeState& parameters, EqualizerComponent& display, NodeGraphParameters& nodeGraph)
    : mParameters (parameters),
      mDisplay (display),
      mNodeGraph (nodeGraph)
{
    // Every node's boxes are added hidden; updateGUI shows only those of the selected node.
    for (int i = 0; i < numNodes; ++i)
    {
        auto* editor = mNodeEditors.add (std::make_unique<OmbrelNodeEditor> (mParameters, i));
        for (auto* box : editor->all())
            addChildComponent (box);
    }

    for (auto* label : { &mFrequencyChangeLabel, &mGainChangeLabel, &mQualityChangeLabel })
        setUpChangeLabel (*label);

    // Each label reports a total change; the move functions turn it into the remaining step.
    mFrequencyChangeLabel.onValueChange = [this] (float octaves) { moveSelectedFrequencies (octaves); };
    mGainChangeLabel.onValueChange = [this] (float decibels) { moveSelectedGains (decibels); };
    mQualityChangeLabel.onValueChange = [this] (float units) { moveSelectedQualities (units); };

    setUpCaption (mFrequencyCaption, "FREQ");
    setUpCaption (mGainCaption, "GAIN");
    setUpCaption (mQualityCaption, "QUAL");

    mSoloButton.setClickingTogglesState (true);
    mSoloButton.getProperties().set (OmbrelGeneralLookAndFeel::sButtonTypeIdentifier, OmbrelGeneralLookAndFeel::topBarToggle);
    mSoloButton.getProperties().set (OmbrelGeneralLookAndFeel::sFontIdentifier, 3);
    mSoloButton.setColour (juce::TextButton::textColourOnId, colours::topbar_text);
    mSoloButton.setColour (juce::TextButton::buttonOnColourId, colours::dot_icon_active);
    mSoloButton.setAlwaysOnTop (true);
    addAndMakeVisible (mSoloButton);

    // The button writes its toggle state into the shared solo value; calling the handler once here
    // writes the initial off state.
    mSoloButton.onClick = [this] { mNodeGraph.getSoloValue() = mSoloButton.getToggleState(); };
    // Every opening of the editor starts with solo off.
    mSoloButton.onClick();

    startTimer (refreshPeriodMs);
}

TopBar::~TopBar()
{
    stopTimer();
}

void TopBar::setUpCaption (juce::Label& caption, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (captionFont());
    caption.setColour (juce::Label::textColourId, colours::topbar_text);
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setBorderSize ({});
    // Captions let clicks pass to whatever lies under them.
    caption.setInterceptsMouseClicks (false, false);
    addChildComponent (caption);
}

void TopBar::setUpChangeLabel (SmartLabel& label)
{
    label.setFont (valueFont());
    label.setColour (juce::Label::textColourId, colours::topbar_text);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setBorderSize ({});
    // Starts at 0, formatted with its suffix.
    label.setValue (0.0f);
    addChildComponent (label);
}

void TopBar::addLeftButton (std::unique_ptr<juce::Button> button)
{
    addAndMakeVisible (*button);
    // The bar takes ownership; updateGUI runs at once so the new button's visibility and place
    // match the current selection.
    mLeftButtons.add (std::move (button));
    updateGUI();
}

//==============================================================================
void TopBar::updateGUI()
{
    auto& selection = mNodeGraph.getSelection();
    const auto numSelected = selection.getNumSelected();
    const auto selected = selection.getSelectedIndex();
    const auto& reference = mDisplay.getReference();

    // The change labels are refreshed only while a group is selected; otherwise they keep their
    // last text but are hidden below.
    if (numSelected >= 2)
    {
        mFrequencyChangeLabel.setValue (reference.frequencyChange);
        mGainChangeLabel.setValue (reference.gainChange);
        mQualityChangeLabel.setValue (reference.qualityChange);
    }

    for (auto* label : { &mFrequencyChangeLabel, &mGainChangeLabel, &mQualityChangeLabel })
        label->setVisible (numSelected >= 2);

    for (auto* caption : { &mFrequencyCaption, &mGainCaption, &mQualityCaption })
        caption->setVisible (numSelected >= 1);

    for (auto* button : mLeftButtons)
        button->setVisible (numSelected == 0);

    // Solo belongs to one selected node: off when none is, and the button shows the value as it is
    // (a restored state can bring solo on).
    auto& solo = mNodeGraph.getSoloValue();

    // Testing the value first means solo is written only when it must turn off, not on every tick.
    if (numSelected == 0 && static_cast<bool> (solo.getValue()))
        solo = false;

    mSoloButton.setToggleState (numSelected > 0 && static_cast<bool> (solo.getValue()), juce::dontSendNotification);
    mSoloButton.setVisible (numSelected >= 1);
    // With two or more selected, solo stays visible but disabled, since it belongs to one node.
    mSoloButton.setEnabled (numSelected <= 1);

    // Boxes show only for the node at the selected index, and for none while several nodes are
    // selected.
    for (int i = 0; i < mNodeEditors.size(); ++i)
        for (auto* box : mNodeEditors[i]->all())
            box->setVisible (numSelected <= 1 && i == selected);

    // Lays the bar out again after the visibility changes, on every call.
    resized();
}

void TopBar::resized()
{
    const auto height = getHeight();

    // The owner's buttons share the row's left end with the solo button; never both are visible.
    auto buttonsRow = getLocalBounds();
    // Each owner button takes its look-and-feel width in turn from the left, at full height.
    for (auto* button : mLeftButtons)
        button->setBounds (buttonsRow.removeFromLeft (OmbrelGeneralLookAndFeel::getTopButtonWidth (*button)).withY (0).withHeight (height));

    auto row = getLocalBounds();
    // take carves the next width off the row's left end at full height, so the order of the calls
    // below is the order on screen. Example: with a solo width of W, the frequency caption spans W
    // to W+26 and its slot W+26 to W+72.
    const auto take = [&row, height] (int width) { return row.removeFromLeft (width).withY (0).withHeight (height); };
    // The value slots sit one pixel higher than the captions, so their larger text lines up.
    const auto raised = [] (juce::Rectangle<int> slot) { return slot.withY (-1); };

    mSoloButton.setBounds (take (OmbrelGeneralLookAndFeel::getTopButtonWidth (mSoloButton)));
    mFrequencyCaption.setBounds (take (captionWidth));
    const auto frequencySlot = raised (take (frequencySlotWidth));
    mGainCaption.setBounds (take (captionWidth));
    const auto gainSlot = raised (take (gainSlotWidth));
    mQualityCaption.setBounds (take (captionWidth));
    const auto qualitySlot = raised (take (qualitySlotWidth));
    // The type slot is not raised, unlike the three value slots.
    const auto typeSlot = take (typeSlotWidth);

    mFrequencyChangeLabel.setBounds (frequencySlot);
    mGainChangeLabel.setBounds (gainSlot);
    mQualityChangeLabel.setBounds (qualitySlot);

    // All six editors share the same slots; only the visible set is seen.
    for (auto* editor : mNodeEditors)
    {
        editor->frequencyBox.setBounds (frequencySlot);
        editor->gainBox.setBounds (gainSlot);
        editor->qualityBox.setBounds (qualitySlot);
        editor->typeBox.setBounds (typeSlot);
    }
}

//==============================================================================
void TopBar::moveSelectedFrequencies (float octaves)
{
    // Example: the reference already records 1 octave and the label is dragged to 1.5, so the
    // group moves by a further 0.5 octave.
    moveGroup (mNodeGraph, { &NodeGraphParameters::NodeParameterSet::frequency, true }, octaves - mDisplay.getReference().frequencyChange);
}

void TopBar::moveSelectedGains (float decibels)
{
    moveGroup (mNodeGraph, { &NodeGraphParameters::NodeParameterSet::gain, false }, decibels - mDisplay.getReference().gainChange);
}

void TopBar::moveSelectedQualities (float units)
{
    moveGroup (mNodeGraph, { &NodeGraphParameters::NodeParameterSet::quality, false }, units - mDisplay.getReference().qualityChange);
}
} // namespace ombrel::node_graph::gui
