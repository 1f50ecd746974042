/*
 * Connects the preset bar's controls to the preset library and lays them out. The constructor
 * fills the label, gives each button its type, icon colours and click action, and installs two
 * library callbacks that the destructor removes again. Load and save both go through openChooser,
 * which keeps one asynchronous file chooser at a time and hands the confirmed path to the library.
 * layout is static and only sets bounds, so it can run on each editor resize.
 */
#include "gui/controls/PresetBar.h"

#include "core/PluginProcessor.h"
#include "gui/Palette.h"
#include "presets/PresetManager.h"

namespace ombrel::gui
{
// showMessage starts as showMessageBox; the owner may replace it or set it empty to show nothing.
PresetBarActions::PresetBarActions (PresetManager& presetLibrary, BrimvaleAudioProcessor& processor, Buttons& buttons,
                                    OmbrelPresetLabel& presetLabel)
    : showMessage (showMessageBox),
      library (presetLibrary),
      label (presetLabel)
{
    label.text = processor.mPresetName.get();
    label.font = juce::Font (Fonts::book()).withHeight (17.0f);
    label.repaint();
    label.setVisible (true);

    // Indexed by button type below, so the order must match the type values: previous, next, load,
    // save.
    const std::function<void()> actions[] = {
        [this] { library.previousPreset(); },
        [this] { library.nextPreset(); },
        [this] { openLoadChooser(); },
        [this] { openSaveChooser(); },
    };

    for (int type = 0; type < OmbrelPresetButton::numTypes; ++type)
    {
        auto& button = buttons[(size_t) type];
        button.type = type;
        button.setIconColours (colours::preset_icons, colours::preset_icons_hovered);
        button.setVisible (true);
        button.onClick = actions[type];
    }

    // Runs whenever the library reports a new label text, including after a cancelled chooser.
    library.onLabelChanged = [this] (const juce::String& text)
    {
        label.text = text;
        label.repaint();
    };

    library.onWrongFileKind = [this] (const juce::String& title, const juce::String& message)
    {
        // An empty showMessage silences wrong-kind reports instead of throwing
        // std::bad_function_call.
        if (showMessage)
            showMessage (title, message);
    };
}

// The library outlives this object, so both callbacks capturing this are cleared before it goes.
PresetBarActions::~PresetBarActions()
{
    library.onLabelChanged = nullptr;
    library.onWrongFileKind = nullptr;
}

void PresetBarActions::showMessageBox (const juce::String& title, const juce::String& message)
{
    // Asynchronous with no callback: the call returns at once and nothing runs when OK is pressed.
    juce::NativeMessageBox::showAsync (juce::MessageBoxOptions()
                                           .withIconType (juce::MessageBoxIconType::WarningIcon)
                                           .withTitle (title)
                                           .withMessage (message)
                                           .withButton ("OK"),
                                       nullptr);
}

void PresetBarActions::openLoadChooser()
{
    openChooser ("Load preset",
                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                 [this] (const std::string& path) { library.loadPreset (path); });
}

void PresetBarActions::openSaveChooser()
{
    openChooser ("Save preset",
                 juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting,
                 [this] (const std::string& path) { library.savePreset (path); });
}

void PresetBarActions::openChooser (const juce::String& title, int flags, std::function<void (const std::string&)> onConfirm)
{
    // One chooser at a time: a press while one is open does nothing.
    if (chooserOpen)
        return;

    // Every chooser opens in the library's preset directory and filters by the preset file
    // pattern.
    const auto folder = juce::File (juce::String (library.getPresetDirectory()));
    chooser = std::make_unique<juce::FileChooser> (title, folder, PresetManager::getFilePattern(), useNativeChoosers);
    chooserOpen = true;

    // The finished chooser is kept until the next one replaces it: it is still running this callback.
    chooser->launchAsync (flags, [this, onConfirm = std::move (onConfirm)] (const juce::FileChooser& finished)
    {
        // Cleared before onConfirm runs, so a chooser opened from inside the library call is not
        // refused.
        chooserOpen = false;
        // A cancelled chooser confirms no path: the library then loads or saves nothing, but
        // still shows the current label.
        onConfirm (finished.getResult().getFullPathName().toStdString());
    });
}

// With width 400 and height 300: bar height 30, top 270, label centred at (200, 285), buttons at y
// 278 and 15 high; previous at x 8, next at 23, load at 355, save at 377.
void PresetBarActions::layout (Buttons& buttons, OmbrelPresetLabel& label, int width, int height)
{
    const auto barHeight = std::min (30, height);
    const auto top = height - barHeight;

    label.setSize (width, barHeight);
    label.setCentrePosition (width / 2, top + barHeight / 2);

    const auto rowTop = top + 8;
    // Clamped so a bar shorter than 8 pixels gives zero-height buttons rather than negative ones.
    const auto rowHeight = std::max (0, std::min (15, barHeight - 8));
    constexpr int buttonWidth = 15;

    buttons[OmbrelPresetButton::previous].setBounds (8, rowTop, buttonWidth, rowHeight);
    buttons[OmbrelPresetButton::next].setBounds (8 + buttonWidth, rowTop, buttonWidth, rowHeight);
    buttons[OmbrelPresetButton::save].setBounds (width - 8 - buttonWidth, rowTop, buttonWidth, rowHeight);
    buttons[OmbrelPresetButton::load].setBounds (width - 8 - 2 * buttonWidth - 7, rowTop, buttonWidth, rowHeight);
}
} // namespace ombrel::gui
