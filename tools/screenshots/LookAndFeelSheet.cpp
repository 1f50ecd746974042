// The editor's text buttons in each of their drawing styles and states.

#include "ContactSheet.h"

#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"

namespace
{
using LookAndFeel = ombrel::OmbrelGeneralLookAndFeel;

// Rows build these positionally in field order (caption, enabledProperty, selected, hovered, on,
// disabled), and any field left out stays false: { "hovered", false, false, true } sets only
// hovered.
struct ButtonState
{
    const char* caption;
    // Goes into the look and feel's Enabled property on the button. It is separate from
    // `disabled`, which switches the component itself off.
    bool enabledProperty = false;
    bool selected = false;
    bool hovered = false;
    bool on = false;
    // Applied through the stage's setEnabled. A JUCE child reports itself disabled when its parent
    // is, so the button draws as disabled.
    bool disabled = false;
};

/** A button in a parent that holds the look and feel (as the editor holds it for its children). */
struct ButtonStage : juce::Component
{
    // The look and feel is set on the stage rather than on the button. The button picks it up as a
    // child. The top-bar toggle gets the top-bar text colour when on; every other type gets white.
    ButtonStage (int type, const juce::String& text, int width, int height)
    {
        setLookAndFeel (&lookAndFeel);
        button.setButtonText (text);
        button.getProperties().set (LookAndFeel::sButtonTypeIdentifier, type);
        button.setColour (juce::TextButton::textColourOnId, type == LookAndFeel::topBarToggle ? ombrel::colours::topbar_text : juce::Colours::white);
        button.setColour (juce::TextButton::buttonOnColourId, ombrel::colours::dot_icon_active);
        button.setBounds (0, 0, width, height);
        addAndMakeVisible (button);
        setSize (width, height);
    }

    // Detaches the look and feel while the member is still alive. Members are destroyed only after
    // this body runs, and JUCE objects to a look and feel deleted while still in use.
    ~ButtonStage() override { setLookAndFeel (nullptr); }

    // Every property is written on each call, so no flag from the previous cell carries over into
    // the next one.
    void apply (const ButtonState& state)
    {
        auto& buttonProperties = button.getProperties();
        buttonProperties.set (LookAndFeel::sEnabledIdentifier, state.enabledProperty);
        buttonProperties.set (LookAndFeel::selectedTabIdentifier(), state.selected);
        buttonProperties.set (LookAndFeel::sHoveredIdentifier, state.hovered);
        // dontSendNotification changes the drawn state without firing any click or toggle
        // callbacks.
        button.setToggleState (state.on, juce::dontSendNotification);
        setEnabled (! state.disabled);
    }

    // Declared before the button, so the button is destroyed first and never outlives the look and
    // feel it draws with.
    LookAndFeel lookAndFeel;
    juce::TextButton button;
};

// A single stage is reused for the whole row. Each add follows its apply, so each cell shows that
// state.
void addRow (screenshots::ContactSheet& sheet, const juce::String& heading, int type, const juce::String& text,
             int width, int height, std::initializer_list<ButtonState> states)
{
    sheet.beginRow (heading);
    ButtonStage stage (type, text, width, height);

    for (const auto& state : states)
    {
        stage.apply (state);
        sheet.add (state.caption, stage);
    }
}

const screenshots::SheetRegistration lookAndFeel { "look-and-feel", [] (screenshots::ContactSheet& sheet)
{
    addRow (sheet, "type 0: tab button (DEBLEED)", LookAndFeel::tabButton, "DEBLEED", 111, 28,
            { { "normal" }, { "hovered", false, false, true }, { "Enabled", true },
              { "Enabled + hovered", true, false, true }, { "SelectedTab", true, true },
              { "SelectedTab + hovered", true, true, true } });

    addRow (sheet, "type 1: side dot", LookAndFeel::sideDot, "", 18, 28,
            { { "off" }, { "on", false, false, false, true }, { "hovered", false, false, true },
              { "on + hovered", false, false, true, true } });

    addRow (sheet, "type 2: top-bar toggle (EQ)", LookAndFeel::topBarToggle, "EQ", 40, 20,
            { { "off" }, { "on", false, false, false, true }, { "hovered (no overlay)", false, false, true, true },
              { "disabled, off", false, false, false, false, true }, { "disabled, on", false, false, false, true, true } });

    {
        sheet.beginRow ("type 2: widths from getTopButtonWidth, other cuts, too narrow");
        // Each stage starts 10 px wide. The font property must be set before getTopButtonWidth is
        // called so the measured width reflects it; both the button and the stage are then resized
        // to that width.
        for (auto [text, fontType] : { std::pair { "EQ", 3 }, std::pair { "SOLO", 3 }, std::pair { "LP", 0 }, std::pair { "HI SHELF", 4 } })
        {
            ButtonStage stage (LookAndFeel::topBarToggle, text, 10, 20);
            stage.button.getProperties().set (LookAndFeel::sFontIdentifier, fontType);
            const auto width = LookAndFeel::getTopButtonWidth (stage.button);
            stage.button.setSize (width, 20);
            stage.setSize (width, 20);
            stage.apply ({ "", false, false, false, true });
            sheet.add (juce::String (text) + ", FontType " + juce::String (fontType) + ", " + juce::String (width) + " px", stage);
        }

        // A fixed 12 px rather than a measured width, to show how the toggle draws when cut too
        // short for its text.
        ButtonStage narrow (LookAndFeel::topBarToggle, "EQ", 12, 20);
        narrow.apply ({ "", false, false, false, true });
        sheet.add ("12 px wide", narrow);
    }

    addRow (sheet, "type 3: toggle with dot (SIDE-CHAIN)", LookAndFeel::toggleWithDot, "SIDE-CHAIN", 112, 28,
            { { "off" }, { "hovered", false, false, true }, { "on, Enabled", true, false, false, true },
              { "on, Enabled, hovered", true, false, true, true } });

    // Every flag is set, including on, so an empty picture cannot be put down to an off state.
    sheet.beginRow ("types 4 and -1 draw nothing (Enabled, SelectedTab, hovered, on)");
    for (auto type : { 4, -1 })
    {
        ButtonStage stage (type, "HIDDEN", 111, 28);
        stage.apply ({ "", true, true, true, true });
        sheet.add ("type " + juce::String (type), stage);
    }
} };
} // namespace
