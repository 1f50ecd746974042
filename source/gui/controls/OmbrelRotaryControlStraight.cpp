/*
 * Draws a horizontal dial bound to a parameter, with fine dragging and an inline number entry,
 * plus a variant that shows tempo-division names. The SliderAttachment keeps the slider in step
 * with the parameter. The look and feel draws the caption, value text and trapezoid track from its
 * public fields and fades them when isDimmed says so. A double-click on the value text fills the
 * editor from getValueString. Return or a focus loss calls applyEntry, which converts the text
 * with the slider's getValueFromText and writes it to the parameter. showValue and the editor's
 * visibility change together, so the drawn value and the entry never show at once.
 */
#include "gui/controls/OmbrelRotaryControlStraight.h"

#include "gui/controls/NumberEntry.h"

#include <algorithm>

namespace entry = ombrel::gui::number_entry;

namespace
{
// Alphas of a dimmed dial: texts, track with fill and marker, outline.
constexpr juce::uint8 dimmedTextAlpha = 0xE6;
constexpr juce::uint8 dimmedTrackAlpha = 102; // 40 %
constexpr juce::uint8 dimmedOutlineAlpha = 0x80;

// The track leaves this much room at each end, its top edge 5 more.
constexpr float trackInset = 16.0f;
// With a width of 100 and x of 0, the bottom edge runs from 16 to 84 and the top edge from 21 to
// 79.
constexpr float trackSlant = 5.0f;
constexpr float trackHeight = 9.0f;
} // namespace

OmbrelRotaryControlStraight::OmbrelLookAndFeel::OmbrelLookAndFeel (double valueToDimAt, bool dimsAtValue)
    : dimValue (valueToDimAt),
      dimAtValue (dimsAtValue)
{
}

juce::CaretComponent* OmbrelRotaryControlStraight::OmbrelLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    auto* caret = new juce::CaretComponent (keyFocusOwner);
    caret->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    return caret;
}

// The comparison is exact, so only a value equal to dimValue dims the dial. Disabling it dims it
// whatever its value.
bool OmbrelRotaryControlStraight::OmbrelLookAndFeel::isDimmed (juce::Slider& slider) const
{
    return (dimAtValue && slider.getValue() == dimValue) || ! slider.isEnabled();
}

// When the number is formatted here, a value of 2.5 with decimals 1 and suffix "ms" reads "2.5 ms"
// if includeSuffix is set, and "2.5" otherwise.
juce::String OmbrelRotaryControlStraight::OmbrelLookAndFeel::getValueString (juce::Slider* slider, bool includeSuffix,
                                                                             bool forEditing) const
{
    const auto number = entry::formatNumber (slider->getValue(), decimals);
    const auto suffix = slider->getTextValueSuffix();

    if (! useParameterText)
        return includeSuffix ? number + " " + suffix : number;

    auto text = slider->getTextFromValue (slider->getValue());

    if (! includeSuffix && suffix.isNotEmpty())
    {
        // Only the first case-insensitive match of the suffix is cut out.
        const auto at = text.indexOfIgnoreCase (suffix);
        if (at >= 0)
            text = text.replaceSection (at, suffix.length(), {});
    }

    // A word ("auto", "heavy") is typed as it reads; anything else as its plain number.
    if (forEditing && ! juce::CharacterFunctions::isLetter (text[0]))
        return number;

    return text;
}

void OmbrelRotaryControlStraight::OmbrelLookAndFeel::drawRotarySlider (juce::Graphics& g, int xInt, int yInt, int width,
                                                                        int height, float position, float, float,
                                                                        juce::Slider& slider)
{
    const auto x = (float) xInt;
    const auto y = (float) yInt;
    const auto w = (float) width;
    const auto h = (float) height;
    const auto dimmed = isDimmed (slider);
    // Dimming fades the texts and the track by different amounts (0xE6 and 102 out of 255).
    const auto textAlpha = dimmed ? dimmedTextAlpha : (juce::uint8) 0xFF;
    const auto trackAlpha = dimmed ? dimmedTrackAlpha : (juce::uint8) 0xFF;

    if (showValue)
    {
        g.setColour (valueColour.withAlpha (textAlpha));
        g.setFont (valueFont);
        // The value text sits in a strip that starts 20 pixels above the bottom, with its text
        // aligned to the bottom.
        g.drawText (getValueString (&slider, true, false), juce::Rectangle<float> (x + 1.0f, y + h - 20.0f, w, 21.75f),
                    juce::Justification::centredBottom, true);
    }

    g.setColour (captionColour.withAlpha (textAlpha));
    g.setFont (captionFont);
    g.drawText (caption, juce::Rectangle<float> (x, y - 3.0f, w, h), juce::Justification::centredTop, true);

    // A trapezoid, wider at the bottom.
    const auto top = y + h / 2.0f - 4.5f;
    juce::Path track;
    // Traced anticlockwise from the bottom-left corner; the top corners sit trackSlant further in
    // than the bottom ones.
    track.startNewSubPath (x + trackInset, top + trackHeight);
    track.lineTo (x + trackInset + trackSlant, top);
    track.lineTo (x + w - trackInset - trackSlant, top);
    track.lineTo (x + w - trackInset, top + trackHeight);
    track.closeSubPath();

    g.setColour (trackColour.withAlpha (trackAlpha));
    g.fillPath (track);

    {
        juce::Graphics::ScopedSaveState state (g);
        // Clipping to the track gives the rectangular fills and markers the trapezoid's slanted
        // ends.
        g.reduceClipRegion (track);

        // This maps position 0..1 onto width minus 33 pixels, starting trackInset from the left.
        // For example, position 0.5 at width 100 gives 16 + 0.5 × 67 = 49.5.
        const auto valueX = trackInset + position * (float) (width - 33);
        g.setColour (fillColour.withAlpha (trackAlpha));

        if (centred)
        {
            // Integer division halves width minus 32. At width 100 with x 0, the middle is 16 + 34
            // = 50; the fill then runs from there to the value on either side.
            const auto middle = x + trackInset + (float) ((width - 32) / 2);
            if (valueX >= middle)
                g.fillRect (juce::Rectangle<float> (middle, top, std::max (0.0f, valueX - middle), trackHeight));
            else
                g.fillRect (juce::Rectangle<float> (valueX, top, middle - valueX, trackHeight));
        }
        else if (reversed)
        {
            // A reversed fill runs from the value to the right end of the track.
            g.fillRect (juce::Rectangle<float> (valueX, top, std::max (0.0f, x + w - trackInset - valueX), trackHeight));
        }
        else
        {
            // The normal fill runs from the left end of the track up to the value. Its width is
            // clamped at zero so a value left of the start draws nothing.
            g.fillRect (juce::Rectangle<float> (std::min (valueX, x + trackInset), top,
                                                std::max (0.0f, valueX - x - trackInset), trackHeight));
        }

        g.setColour (juce::Colours::black.withAlpha (trackAlpha));
        // A one-pixel black marker at the value, plus one at the centre for a centred dial.
        g.fillRect (juce::Rectangle<float> (valueX, top, 1.0f, trackHeight));

        if (centred)
            g.fillRect (juce::Rectangle<float> (trackInset + (float) ((width - 33) / 2), top, 1.0f, trackHeight));
    }

    g.setColour (juce::Colours::black.withAlpha (dimmed ? dimmedOutlineAlpha : (juce::uint8) 0xFF));
    // The outline is drawn last, over the fills, and is faded less than the track when dimmed.
    g.strokePath (track, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

//==============================================================================
OmbrelRotaryControlStraight::OmbrelRotaryControlStraight (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                                          double dimValue, bool dimAtValue)
    : juce::Slider (juce::String()),
      parameters (tree),
      parameterID (id),
      attachment (tree, id, *this),
      lookAndFeel (dimValue, dimAtValue)
{
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    entry::setTransparentFrame (editor);
    editor.setJustification (juce::Justification::centred);
    editor.setInputFilter (entry::createInputFilter(), true);
    editor.setMultiLine (false);
    editor.setReadOnly (false);
    editor.setWantsKeyboardFocus (true);
    editor.setSelectAllWhenFocused (true);
    // These are placeholder bounds; resized() moves the editor to the strip of the value text.
    editor.setBounds (0, 0, 50, 50);
    addChildComponent (editor);
    editor.addListener (this);

    setLookAndFeel (&lookAndFeel);
    // Horizontal-and-vertical drag: moving right or up raises the value.
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (true);

    // A double-click away from the value text, or an Alt-click, returns to the default.
    if (auto* parameter = tree.getParameter (id))
    {
        // getDefaultValue is normalised; it is clamped to 0..1 and turned into a real value,
        // because the slider works in the parameter's own range.
        const auto defaultValue = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue()));
        setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    }
}

OmbrelRotaryControlStraight::~OmbrelRotaryControlStraight()
{
    setLookAndFeel (nullptr);
    // An entry destroyed while focused reports its focus loss; nothing is to be applied then.
    editor.removeListener (this);
}

void OmbrelRotaryControlStraight::mouseDrag (const juce::MouseEvent& e)
{
    // A change of Shift mid-drag ends the drag and starts it again at the current point, so the
    // new sensitivity does not make the value jump.
    const auto shift = e.mods.isShiftDown();

    if (shift != fineMode)
    {
        // Start the drag again from here, so the value carries on from where it is at the new speed.
        fineMode = shift;
        juce::Slider::mouseUp (e);
        juce::Slider::mouseDown (e);
    }

    // Index 0 is fine (897.8, cast to 897 pixels) and index 1 is normal (89.78, cast to 89).
    setMouseDragSensitivity ((int) dragPixels[fineMode ? 0 : 1]);

    // A disabled dial still tracks fineMode but does not move its value.
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void OmbrelRotaryControlStraight::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // The editor's bounds cover the value text, so that strip opens the entry and anywhere else
    // goes to the Slider's double-click reset.
    if (editor.getBounds().contains (e.getPosition()))
    {
        lookAndFeel.showValue = false;
        repaint();
        editor.setVisible (true);
        // The text has no suffix and is the plain number, unless the parameter's text is a word
        // such as "auto".
        editor.setText (lookAndFeel.getValueString (this, false, true), false);
        editor.grabKeyboardFocus();
    }
    else
    {
        juce::Slider::mouseDoubleClick (e);
    }
}

void OmbrelRotaryControlStraight::resized()
{
    juce::Slider::resized();
    const auto fontHeight = editor.getFont().getHeight();
    // The editor is one font height tall at the bottom. For example, a height of 60 with a
    // 14-pixel font gives y = 60 − 14 − 1 = 45 and a height of 14.
    editor.setBounds (0, (int) ((float) getHeight() - fontHeight) - 1, getWidth(), std::max (0, (int) fontHeight));
}

void OmbrelRotaryControlStraight::setEntryFont (const juce::Font& font)
{
    editor.setFont (font);
    // The editor's height comes from the font, so it has to be placed again.
    resized();
}

void OmbrelRotaryControlStraight::textEditorReturnKeyPressed (juce::TextEditor&) { applyEntry(); }
void OmbrelRotaryControlStraight::textEditorFocusLost (juce::TextEditor&) { applyEntry(); }

void OmbrelRotaryControlStraight::applyEntry()
{
    // Hiding the entry takes its focus away, which lands here a second time.
    if (! editor.isVisible())
        return;

    // The slider's own conversion: the suffix stripped, then the parameter's text-to-value.
    if (auto* parameter = parameters.getParameter (parameterID))
        entry::setParameterFromRealValue (*parameter, (float) getValueFromText (editor.getText()));

    // Showing the value and hiding the editor come after the write, so the redraw shows the new
    // value.
    lookAndFeel.showValue = true;
    editor.setVisible (false);
    repaint();
}

//==============================================================================
OmbrelSyncRotaryControl::OmbrelSyncRotaryControl (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                                  const juce::StringArray& divisionNames)
    : OmbrelRotaryControlStraight (tree, id, 50.0, false),
      names (divisionNames)
{
    // The parameter's range (one step per division) keeps the index inside the names.
    textFromValueFunction = [this] (double value) { return names[(int) value]; };
    // Refreshes the text straight away, so the division name replaces the number before the value
    // first changes.
    updateText();
}
