/*
 * Draws a bar slider: a horizontal fill for the value, and a caption that changes to the value
 * text while the pointer hovers. A text box exists only while a number is being typed. A
 * double-click switches on a text box, which getSliderLayout places over the middle 60 % of the
 * bar. The CustomLabel made by createSliderTextBox has the slider as its listener, so closing its
 * editor calls editorHidden. That sets the typed value and, from a later message, removes the text
 * box. Hover is kept both in the look and feel's hovered flag and in a component property read by
 * the general look and feel.
 */
#include "gui/controls/OmbrelSlider.h"

#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"
#include "gui/controls/NumberEntry.h"

#include <algorithm>

namespace
{
/** The bar slider's text box: invisible until its editor opens in the middle of the bar. */
class CustomLabel : public juce::Label
{
public:
    // Every frame and background is transparent and only the editing text is white, so only the
    // typed text shows over the bar.
    explicit CustomLabel (const juce::Font& textFont)
    {
        const juce::Colour transparent { 0x00000000 };
        setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
        setColour (juce::Label::backgroundColourId, transparent);
        setColour (juce::Label::outlineColourId, transparent);
        setColour (juce::Label::outlineWhenEditingColourId, transparent);
        setColour (juce::Label::backgroundWhenEditingColourId, transparent);
        setVisible (false);
        setFont (textFont);
        setJustificationType (juce::Justification::centred);
    }

    // Restyles each editor the Label creates, giving it the number-entry filter and a transparent
    // frame.
    juce::TextEditor* createEditorComponent() override
    {
        auto* entryEditor = juce::Label::createEditorComponent();
        entryEditor->setInputFilter (ombrel::gui::number_entry::createInputFilter(), true);
        entryEditor->setJustification (juce::Justification::centred);
        entryEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
        entryEditor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        ombrel::gui::number_entry::setTransparentFrame (*entryEditor, juce::Colour (0x00000000));
        entryEditor->setMultiLine (false);
        entryEditor->setReadOnly (false);
        entryEditor->setWantsKeyboardFocus (true);
        entryEditor->setSelectAllWhenFocused (true);
        return entryEditor;
    }
};
} // namespace

void OmbrelSlider::OmbrelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                         float position, float, float, juce::Slider& slider)
{
    const auto w = (float) std::max (0, width);
    // Together with the 0.25 offset, half a pixel of height is taken off, leaving a quarter pixel
    // above and below the fill.
    const auto h = std::max (0.0f, (float) height - 0.5f);
    const auto selected = ombrel::OmbrelGeneralLookAndFeel::isSelected (slider);

    // With position 1.0 and width 120 the fill is 120; the min keeps it inside the bar.
    const auto fillWidth = std::min (position * w, w);
    g.setColour (selected ? ombrel::colours::slider_fill_selected : fillColour);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.25f, fillWidth, h));

    const juce::Rectangle<float> rest (fillWidth, 0.25f, w - fillWidth, h);
    // When the slider is selected, the unfilled part is covered with the opaque panel background.
    if (selected)
    {
        g.setColour (ombrel::colours::fxBackgroundFill.withAlpha ((juce::uint8) 0xFF));
        g.fillRect (rest);
    }

    ombrel::OmbrelGeneralLookAndFeel::drawHoveredOverlay (g, slider);

    if (showText)
    {
        g.setColour (textColour);
        // Hovering shows the value text in valueFont; otherwise the caption is shown in
        // captionFont.
        g.setFont (hovered ? valueFont : captionFont);
        g.drawText (hovered ? slider.getTextFromValue (slider.getValue()) : caption,
                    juce::Rectangle<int> (x, y + 1, width, height), juce::Justification::centred, false);
    }

    // A disabled slider darkens only the unfilled part, with half-alpha black.
    if (! slider.isEnabled())
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        g.fillRect (rest);
    }
}

int OmbrelSlider::OmbrelLookAndFeel::getSliderThumbRadius (juce::Slider&) { return 0; }

juce::Label* OmbrelSlider::OmbrelLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new CustomLabel (valueFont);
    // Only an OmbrelSlider is registered as the listener, so only it receives editorHidden; other
    // sliders get a label without one.
    if (auto* owner = dynamic_cast<OmbrelSlider*> (&slider))
        label->addListener (owner);
    return label;
}

juce::Slider::SliderLayout OmbrelSlider::OmbrelLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, w, h };
    // For a width of 100 the box runs from x 20 to x 80 at full height.
    layout.textBoxBounds = { (int) (0.2 * w), 0, (int) (0.6 * w), h };
    return layout;
}

//==============================================================================
OmbrelSlider::OmbrelSlider()
    : juce::Slider (juce::String())
{
    // A white caret, as in the dials' and edit boxes' entries.
    lookAndFeel.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);

    // 74 pixels of drag cover the whole range.
    setMouseDragSensitivity (74);
    setLookAndFeel (&lookAndFeel);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setWantsKeyboardFocus (true);
    // A click does not jump the value to the pointer; only dragging changes it.
    setSliderSnapsToMousePosition (false);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The slider starts with no text box, which keeps the CustomLabel out of the way until a
    // double-click.
    hideTextBox (false);
}

OmbrelSlider::~OmbrelSlider()
{
    setLookAndFeel (nullptr);
}

void OmbrelSlider::mouseEnter (const juce::MouseEvent& e)
{
    // The general look and feel reads this property when drawing the hovered overlay in
    // drawRotarySlider.
    getProperties().set (ombrel::OmbrelGeneralLookAndFeel::sHoveredIdentifier, true);
    lookAndFeel.hovered = true;
    repaint();
    // The base handlers run afterwards, so the Slider's own hover handling still takes place.
    juce::Slider::mouseEnter (e);
}

void OmbrelSlider::mouseExit (const juce::MouseEvent& e)
{
    getProperties().set (ombrel::OmbrelGeneralLookAndFeel::sHoveredIdentifier, false);
    lookAndFeel.hovered = false;
    repaint();
    juce::Slider::mouseExit (e);
}

void OmbrelSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // Opens the entry instead of the slider's own double-click: the bar slider has no reset.
    if (! isEnabled())
        return;

    // The caption is hidden so that it does not show beneath the typed text.
    lookAndFeel.showText = false;
    // A text box above the bar, which the layout moves into the middle 60 % of it.
    setTextBoxStyle (juce::Slider::TextBoxAbove, false, 0, 0);
    // showTextBox creates the CustomLabel through createSliderTextBox and opens its editor.
    showTextBox();
    repaint();
}

void OmbrelSlider::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    lookAndFeel.showText = true;
    // getDoubleValue reads the leading number, so "20 ms" gives 20 and text with no number gives
    // 0. The notification is sent asynchronously.
    setValue ((float) editor.getText().getDoubleValue(), juce::sendNotificationAsync);

    // The text box is still running this notification: remove it once it has returned.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<OmbrelSlider> (this)]
    {
        if (safeThis != nullptr)
            safeThis->closeTextBox();
    });
    repaint();
}

void OmbrelSlider::closeTextBox()
{
    // Returning to NoTextBox removes the label, and hideTextBox (false) closes it without applying
    // its text again.
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    hideTextBox (false);
}

// The typed value is applied in editorHidden, so a text change needs no handling here.
void OmbrelSlider::labelTextChanged (juce::Label*)
{
}
