/*
 * Maps the stored tab number onto the tab controls and the components shown for each tab. setTabs
 * replaces both lists, listens to the mouse on every control and its children, and applies the
 * stored value. Each later change of the value, from a click or a restored state, reaches
 * applySelection through the base class's callback. mouseUp only writes a new value and never
 * changes the view itself, so the view always follows the stored value.
 */
#include "gui/TabManager.h"

#include "gui/OmbrelGeneralLookAndFeel.h"

namespace ombrel
{
TabManager::TabManager (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    : NonAudioParameterManager (tree, id)
{
    // The Value argument is ignored: applySelection reads the current value itself.
    onValueChanged = [this] (juce::Value&) { applySelection(); };
}

TabManager::~TabManager()
{
    // Removes the mouse listeners, so no control keeps calling into the destroyed manager.
    stopListeningToButtons();
}

void TabManager::setTabs (std::vector<juce::Component*> buttons, std::vector<std::vector<juce::Component*>> contents)
{
    // Detaches from the old controls first, so controls left out of the new list stop reporting
    // clicks here.
    stopListeningToButtons();
    tabButtons.assign (buttons.begin(), buttons.end());
    tabContents.clear();

    for (auto& components : contents)
        tabContents.emplace_back (components.begin(), components.end());

    // true also delivers events from the control's children; mouseUp filters those out.
    for (auto& button : tabButtons)
        if (button != nullptr)
            button->addMouseListener (this, true);

    applySelection();
}

int TabManager::getSelectedTab() const
{
    // An empty value converts to 0, the first tab.
    return (int) value.getValue();
}

void TabManager::applySelection()
{
    const auto selected = getSelectedTab();
    // Walks to the longer list, so a tab with content but no control is still shown or hidden.
    // Example: buttons {null, A, B}, three content lists, value 1: A is marked, content 1 is
    // shown, 0 and 2 are hidden.
    const auto numTabs = juce::jmax (tabButtons.size(), tabContents.size());

    for (size_t tab = 0; tab < numTabs; ++tab)
    {
        const auto isSelected = (int) tab == selected;

        if (tab < tabButtons.size() && tabButtons[tab] != nullptr)
        {
            tabButtons[tab]->getProperties().set (OmbrelGeneralLookAndFeel::selectedTabIdentifier(), isSelected);
            tabButtons[tab]->repaint();
        }

        if (tab < tabContents.size())
            for (auto& component : tabContents[tab])
                if (component != nullptr)
                    component->setVisible (isSelected);
    }
}

void TabManager::mouseUp (const juce::MouseEvent& event)
{
    // The Dynamics control is also a slider: dragging it must not switch tabs.
    if (event.getDistanceFromDragStart() > 1)
        return;

    // originalComponent is the component actually pressed, which may be a child of a control
    // because of the nested listening.
    auto* pressed = event.originalComponent;

    // Pressing the selected control, such as tab 2 while 2 is selected, writes 0 and returns to
    // the first tab.
    if (OmbrelGeneralLookAndFeel::isSelected (*pressed))
    {
        value = 0;
        return;
    }

    // Only the controls themselves: a press on one of their children is not a tab click.
    for (size_t tab = 0; tab < tabButtons.size(); ++tab)
    {
        if (tabButtons[tab] != nullptr && tabButtons[tab].getComponent() == pressed)
        {
            // Only the value is written; the view updates when the value listener reaches
            // applySelection.
            value = (int) tab;
            return;
        }
    }
}

void TabManager::stopListeningToButtons()
{
    for (auto& button : tabButtons)
        if (button != nullptr)
            button->removeMouseListener (this);
}
} // namespace ombrel
