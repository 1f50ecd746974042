/*
 * A combo box, bound to a choice parameter when the state has one, drawn as its text followed by a
 * small chevron. The nested look and feel draws no box. It places the label, returns one font for
 * both the box text and the popup, and paints the popup as a framed light list with centred black
 * items. The control installs that look and feel on itself and removes it in its destructor, so no
 * component still refers to it when it goes.
 */
#include "gui/controls/OmbrelComboBoxControl2.h"

const juce::Colour OmbrelComboBoxControl2::chevronColour { 0xFFECEAFF };

OmbrelComboBoxControl2::OmbrelLookAndFeel::OmbrelLookAndFeel()
{
    // Popup colours for this look and feel; drawPopupMenuItem uses its own fixed colours for the
    // items.
    setColour (juce::PopupMenu::textColourId, chevronColour);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::whitesmoke);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::grey);
}

void OmbrelComboBoxControl2::OmbrelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (juce::Colours::white);
    // A one-pixel white frame around the popup.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void OmbrelComboBoxControl2::OmbrelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                                    bool, bool, bool isHighlighted, bool, bool,
                                                                    const juce::String& text, const juce::String&,
                                                                    const juce::Drawable*, const juce::Colour*)
{
    // Only highlighted items get a fill. Separators, ticks, submenus, shortcuts and icons are
    // ignored, so each item is just its centred text.
    if (isHighlighted)
    {
        g.setColour (juce::Colours::lightgrey);
        g.fillRect (area);
    }

    g.setFont (getPopupMenuFont());
    g.setColour (juce::Colours::black);
    g.drawText (text, area.toFloat(), juce::Justification::centred, false);
}

juce::Font OmbrelComboBoxControl2::OmbrelLookAndFeel::getPopupMenuFont() { return font; }

juce::Font OmbrelComboBoxControl2::OmbrelLookAndFeel::getComboBoxFont (juce::ComboBox&) { return font; }

void OmbrelComboBoxControl2::OmbrelLookAndFeel::drawComboBox (juce::Graphics& g, int, int height, bool, int, int, int, int,
                                                               juce::ComboBox& box)
{
    // The chevron follows the text, not the box's right edge.
    const auto textWidth = getComboBoxFont (box).getStringWidthFloat (box.getText());
    // Halved as an integer before the conversion: a height of 15 gives cy 7, not 7.5.
    const auto cy = (float) (height / 2);

    juce::Path chevron;
    // A V 7 pixels wide and 3.5 high, starting 12.5 pixels after the text: for text 40 wide its
    // points sit at x 52.5, 56 and 59.5.
    chevron.startNewSubPath (textWidth + 12.5f, cy - 1.75f);
    chevron.lineTo (textWidth + 16.0f, cy + 1.75f);
    chevron.lineTo (textWidth + 19.5f, cy - 1.75f);

    g.setColour (chevronColour);
    g.strokePath (chevron, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void OmbrelComboBoxControl2::OmbrelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label is full height and the box's width minus half its height plus 5: a 100 x 20 box
    // gives 95.
    label.setBounds (0, 0, box.getWidth() - box.getHeight() / 2 + 5, box.getHeight());
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
OmbrelComboBoxControl2::OmbrelComboBoxControl2 (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    : juce::ComboBox (juce::String()),
      parameters (tree),
      parameterID (id)
{
    // Attaches only when the parameter exists; otherwise the box works unbound and changes nothing
    // in the state.
    if (tree.getParameter (id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, id, *this);

    // Every drawing call of this box goes through the nested look and feel.
    setLookAndFeel (&lookAndFeel);

    // Only the text colour shows; the owner replaces it.
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::whitesmoke);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::lightgrey);
    setColour (juce::ComboBox::textColourId, chevronColour);
    setColour (juce::ComboBox::arrowColourId, chevronColour);
}

OmbrelComboBoxControl2::~OmbrelComboBoxControl2()
{
    // Detaches the look and feel before the member it points to is destroyed.
    setLookAndFeel (nullptr);
}
