/*
 * Shows a parameter as bare text that can be dragged like a vertical slider or typed into after a
 * double-click. The SliderAttachment keeps the slider and the parameter in step, and the look and
 * feel draws only the value text, and only while its showValue flag is set. mouseDoubleClick
 * clears that flag and shows the child editor over the whole control. Return or a focus loss then
 * calls applyEntry, which writes the typed number to the parameter, hides the editor and sets the
 * flag again, so the editor's visibility marks an open entry.
 */
#include "gui/controls/OmbrelEditBoxControl.h"

#include "gui/controls/NumberEntry.h"

namespace entry = ombrel::gui::number_entry;

// The text editor takes ownership of the caret returned here; the only change from the default is
// the white colour.
juce::CaretComponent* OmbrelEditBoxControl::OmbrelLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    auto* caret = new juce::CaretComponent (keyFocusOwner);
    caret->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    return caret;
}

// No dial is drawn, only the value text fitted to one line. While the editor is open nothing is
// drawn, so the two texts never overlap.
void OmbrelEditBoxControl::OmbrelLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float,
                                                                 float, float, juce::Slider& slider)
{
    if (! showValue)
        return;

    g.setFont (valueFont);
    g.setColour (valueColour);
    g.drawFittedText (slider.getTextFromValue (slider.getValue()), 0, 0, width, height,
                      juce::Justification::centredLeft, 1, 0.0f);
}

// Only sliderBounds is set; textBoxBounds stays empty because the control has no slider text box.
juce::Slider::SliderLayout OmbrelEditBoxControl::OmbrelLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getBounds();
    return layout;
}

//==============================================================================
OmbrelEditBoxControl::OmbrelEditBoxControl (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    : juce::Slider (juce::String()),
      parameters (tree),
      parameterID (id),
      attachment (tree, id, *this)
{
    // 112 pixels of vertical drag cover the whole parameter range.
    setMouseDragSensitivity (112);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setBufferedToImage (true);
    setLookAndFeel (&lookAndFeel);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (true);

    // The editor starts hidden (addChildComponent) and is shown only by a double-click. resized()
    // gives it the control's full bounds.
    const juce::Colour entryText { 0xFFDCEDFF };
    entry::setTransparentFrame (editor);
    editor.setColour (juce::TextEditor::textColourId, entryText);
    editor.setColour (juce::TextEditor::highlightedTextColourId, entryText);
    editor.setJustification (juce::Justification::centredLeft);
    editor.setInputFilter (entry::createInputFilter(), true);
    editor.setMultiLine (false);
    editor.setReadOnly (false);
    editor.setWantsKeyboardFocus (true);
    editor.setSelectAllWhenFocused (true);
    addChildComponent (editor);
    editor.addListener (this);
    editor.toBack();

    // showValue and the editor's visibility are kept opposite: mouseDoubleClick and applyEntry
    // switch both together.
    lookAndFeel.showValue = true;
}

OmbrelEditBoxControl::~OmbrelEditBoxControl()
{
    // lookAndFeel is a member and is destroyed before the Slider base class, so the base must stop
    // referring to it first.
    setLookAndFeel (nullptr);
    // An editor destroyed while focused reports its focus loss; nothing is to be applied then.
    editor.removeListener (this);
}

void OmbrelEditBoxControl::resized()
{
    editor.setBounds (getLocalBounds());
    juce::Slider::resized();
}

void OmbrelEditBoxControl::mouseDoubleClick (const juce::MouseEvent&)
{
    // Replaces the slider's double-click: there is no reset on this control.
    if (! isEnabled())
        return;

    lookAndFeel.showValue = false;
    repaint();
    editor.setVisible (true);
    // The starting text is the current value rounded to `decimals` places. For example, 3.14159
    // with decimals 1 gives "3.1"; selectAllWhenFocused then lets typing replace it.
    editor.setText (entry::formatNumber (getValue(), decimals), false);
    editor.grabKeyboardFocus();
}

void OmbrelEditBoxControl::textEditorReturnKeyPressed (juce::TextEditor&) { applyEntry(); }
void OmbrelEditBoxControl::textEditorFocusLost (juce::TextEditor&) { applyEntry(); }

void OmbrelEditBoxControl::applyEntry()
{
    // Hiding the editor takes its focus away, which lands here a second time.
    if (! editor.isVisible())
        return;

    // getDoubleValue parses the leading number, so "12.5" gives 12.5 and text with no number gives
    // 0.
    if (auto* parameter = parameters.getParameter (parameterID))
        entry::setParameterFromRealValue (*parameter, (float) editor.getText().getDoubleValue());

    editor.setVisible (false);
    lookAndFeel.showValue = true;
    repaint();
}
