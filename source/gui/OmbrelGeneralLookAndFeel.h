#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ombrel
{
/** Draws every text button of the editor. The look and feel keeps no state per button: each button
    carries its drawing style and state in its property set ("ButtonType", "Enabled", "Hovered",
    "FontType", "SelectedTab"), read at paint time. To change how a button looks, write its
    properties and repaint it.

    The static helpers are shared with the controls that have look-and-feel classes of their own. */
class OmbrelGeneralLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The values of "ButtonType"; any other value draws nothing. */
    enum ButtonType
    {
        tabButton = 0,     ///< a tab of the tab row: filled when "Enabled", selected fill, centred text
        sideDot = 1,       ///< the small on/off dot at the right end of a tab control
        topBarToggle = 2,  ///< right-aligned small text followed by an on/off dot, no background
        toggleWithDot = 3  ///< a tab button with the side dot drawn into it
    };

    static const juce::Identifier sButtonTypeIdentifier; ///< "ButtonType", int, 0 when absent
    static const juce::Identifier sEnabledIdentifier;    ///< "Enabled", bool: draw the filled background
    static const juce::Identifier sHoveredIdentifier;    ///< "Hovered", bool: draw the hover overlay
    static const juce::Identifier sFontIdentifier;       ///< "FontType", int: index of the top-bar toggle's cut, 3 when absent

    /** "SelectedTab", bool: the same name as the editor-only value that stores the selected tab. */
    static const juce::Identifier& selectedTabIdentifier();

    /** Draws nothing: drawButtonText draws the whole button, background included. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Draws the button in the style of its "ButtonType"; JUCE's highlight and down flags are
        ignored (hovering is the "Hovered" property). */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** The component's "Enabled" property (false when absent); not juce::Component::isEnabled. */
    static bool isEnabled (juce::Component&);

    /** The component's "SelectedTab" property (false when absent). */
    static bool isSelected (juce::Component&);

    /** Fills the clip region with the translucent hover colour when "Hovered" is true. */
    static void drawHoveredOverlay (juce::Graphics&, juce::Component&);

    /** The width a top-bar toggle needs for its text and its dot column. */
    static int getTopButtonWidth (juce::Button&);

    /** The font of a top-bar toggle, from its "FontType" property. */
    static juce::Font getTopButtonFont (juce::Component&);

private:
    static void drawTabText (juce::Graphics&, juce::TextButton&);
    static void drawSideDot (juce::Graphics&, juce::Button&);
    static void drawTopBarToggle (juce::Graphics&, juce::TextButton&);
};
} // namespace ombrel
