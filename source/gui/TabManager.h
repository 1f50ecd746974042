#pragma once

#include "gui/NonAudioParameterManager.h"

#include <vector>

namespace ombrel
{
/** Keeps the selected tab ("SelectedTab" in the editor-only values): shows the components of the
    selected tab, hides the others, and marks the selected tab's control through its "SelectedTab"
    property. A click on a tab control selects its tab; a click on the selected tab's control
    returns to tab 0, which has no control of its own. A press that moves the pointer more than a
    pixel is a drag, not a click. A value that matches no tab shows no tab at all. */
class TabManager : public NonAudioParameterManager,
                   public juce::MouseListener
{
public:
    using ComponentList = std::vector<juce::Component::SafePointer<juce::Component>>;

    TabManager (juce::AudioProcessorValueTreeState& parameters, const juce::String& propertyID);
    ~TabManager() override;

    /** The control of each tab by tab number (null where a tab has none) and the components shown
        while each tab is selected. Listens to the mouse on every control, nested components
        included, and applies the stored selection at once. */
    void setTabs (std::vector<juce::Component*> buttons, std::vector<std::vector<juce::Component*>> contents);

    /** Shows the tab the value names (the owner calls it after wiring; changes call it too). */
    void applySelection();

    int getSelectedTab() const;

    void mouseUp (const juce::MouseEvent& event) override;

    ComponentList tabButtons;
    std::vector<ComponentList> tabContents;

private:
    void stopListeningToButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabManager)
};
} // namespace ombrel
