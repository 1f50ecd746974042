/*
 * Sets a watched component's hovered property when the pointer enters it and clears it when the
 * pointer leaves, for the look and feel to read. Components are held by SafePointer, so the
 * destructor unregisters itself only from those still alive.
 */
#include "gui/ComponentMouseStateManager.h"

#include "gui/OmbrelGeneralLookAndFeel.h"

namespace ombrel
{
ComponentMouseStateManager::~ComponentMouseStateManager()
{
    for (auto& component : components)
        if (component != nullptr)
            component->removeMouseListener (this);
}

void ComponentMouseStateManager::addComponent (juce::Component& component)
{
    components.emplace_back (&component);
    component.addMouseListener (this, true);
}

void ComponentMouseStateManager::mouseEnter (const juce::MouseEvent& event)
{
    // eventComponent is the component actually entered, which can be a child of a watched
    // component.
    event.eventComponent->getProperties().set (OmbrelGeneralLookAndFeel::sHoveredIdentifier, true);
}

void ComponentMouseStateManager::mouseExit (const juce::MouseEvent& event)
{
    event.eventComponent->getProperties().set (OmbrelGeneralLookAndFeel::sHoveredIdentifier, false);
}
} // namespace ombrel
