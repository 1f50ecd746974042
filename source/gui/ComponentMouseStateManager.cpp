#include "gui/ComponentMouseStateManager.h"

namespace ombrel
{
namespace
{
    const juce::Identifier hoveredProperty { "Hovered" };
} // namespace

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
    event.eventComponent->getProperties().set (hoveredProperty, true);
}

void ComponentMouseStateManager::mouseExit (const juce::MouseEvent& event)
{
    event.eventComponent->getProperties().set (hoveredProperty, false);
}
} // namespace ombrel
