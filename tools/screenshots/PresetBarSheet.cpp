// The preset bar as the editor sets it up, with its buttons in each state.

#include "ContactSheet.h"

#include "core/PluginProcessor.h"
#include "gui/controls/PresetBar.h"
#include "presets/PresetManager.h"
#include "support/GuiTestSupport.h"

namespace
{
namespace gui = test_support::gui;

// Used both by the bar's paint and as the background passed with each picture, so the button cells
// match the bar.
const juce::Colour barBackground { 0xFF110D16 };

struct Bar : juce::Component
{
    // Members are built in declaration order: library, then buttons and label, then actions. That
    // order lets actions receive a library, buttons and label that are already constructed.
    explicit Bar (ombrel::BrimvaleAudioProcessor& processor)
        : library (processor, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-presets-here").getFullPathName().toStdString()),
          actions (library, processor, buttons, label)
    {
        for (auto& button : buttons)
            addAndMakeVisible (button);
        addAndMakeVisible (label);
        setSize (450, 30);
        // Laid out once, at the same 450 × 30 the bar is sized to.
        ombrel::gui::PresetBarActions::layout (buttons, label, 450, 30);
    }

    void paint (juce::Graphics& g) override { g.fillAll (barBackground); }

    ombrel::PresetManager library;
    ombrel::gui::PresetBarActions::Buttons buttons;
    OmbrelPresetLabel label;
    ombrel::gui::PresetBarActions actions;
};

const screenshots::SheetRegistration presetBar { "preset-bar", [] (screenshots::ContactSheet& sheet)
{
    ombrel::BrimvaleAudioProcessor processor;
    // The name is set before the bar is built, so the bar sees it from construction.
    processor.mPresetName.set ("Kick Tight");
    Bar bar (processor);
    // The bar sits in a desktop window with a pointer bound to it, so hovering can be produced by
    // moving the pointer.
    gui::DesktopWindow window (bar, 450, 30);
    gui::Pointer pointer (bar);

    sheet.beginRow ("the bar at the editor's width (450 x 30)");
    sheet.add ("preset Kick Tight", bar, barBackground);
    bar.label.text = juce::String::repeatedString ("Overheads Duck Flip ", 5);
    sheet.add ("a name longer than the bar", bar, barBackground);
    // Restored so the button row is drawn with the normal name behind it.
    bar.label.text = "Kick Tight";

    sheet.beginRow ("each button, normal and hovered (15 x 15)");
    for (auto& button : bar.buttons)
    {
        // Indexed by button.type, so the caption follows each button's type rather than its place
        // in the array.
        const juce::String names[] = { "previous", "next", "load", "save" };
        sheet.add (names[button.type], button, barBackground);
        // (7, 7) is the centre of a 15 × 15 button. leave() then clears the hover before the next
        // button is drawn.
        pointer.moveTo (button, { 7.0f, 7.0f });
        sheet.add (names[button.type] + ", hovered", button, barBackground);
        pointer.leave();
    }
} };
} // namespace
