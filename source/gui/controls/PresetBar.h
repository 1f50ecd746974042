#pragma once

#include "gui/controls/OmbrelPresetControls.h"

#include <array>
#include <functional>
#include <memory>

namespace ombrel
{
class BrimvaleAudioProcessor;
class PresetManager;
} // namespace ombrel

namespace ombrel::gui
{
/** Wires the preset bar's four buttons and its label to the preset library: previous, next, load
    and save through a file chooser, the label following the current preset, and a message box
    for a file that is not a preset. The editor owns the controls, the library and this object. */
class PresetBarActions
{
public:
    using Buttons = std::array<OmbrelPresetButton, OmbrelPresetButton::numTypes>;
    using ShowMessage = std::function<void (const juce::String& title, const juce::String& message)>;

    /** Sets up the controls (label text from the processor's preset name, the book cut at 17, icon
        colours, types in the order previous, next, load, save) and connects them. */
    PresetBarActions (PresetManager& library, BrimvaleAudioProcessor& processor, Buttons& buttons, OmbrelPresetLabel& label);
    ~PresetBarActions();

    /** Opens the chooser titled "Load preset" (single existing preset file) and loads what it confirms. */
    void openLoadChooser();

    /** Opens the chooser titled "Save preset" (overwriting asks first) and saves to what it confirms. */
    void openSaveChooser();

    /** True while a chooser is open. */
    bool isChooserOpen() const noexcept { return chooserOpen; }

    /** The platform's own dialogs when it has them; false gives JUCE's, the same everywhere. */
    bool useNativeChoosers = true;

    /** Shows the library's message for a file of the wrong kind; by default a modal message box. */
    ShowMessage showMessage;

    static void showMessageBox (const juce::String& title, const juce::String& message);

    /** Places the bar along the bottom of an editor of the given size: the label across the full
        width, previous and next at the left end, load and save at the right end. */
    static void layout (Buttons& buttons, OmbrelPresetLabel& label, int editorWidth, int editorHeight);

private:
    void openChooser (const juce::String& title, int flags, std::function<void (const std::string& path)> onConfirm);

    PresetManager& library;
    OmbrelPresetLabel& label;
    std::unique_ptr<juce::FileChooser> chooser;
    bool chooserOpen = false;

    JUCE_DECLARE_NON_COPYABLE (PresetBarActions)
};
} // namespace ombrel::gui
