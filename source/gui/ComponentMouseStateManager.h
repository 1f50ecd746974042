#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ombrel
{
/** Marks the components it watches as hovered while the pointer is over them, through their
    "Hovered" property, which their look and feel reads when it next paints. The components are
    not owned; one that goes first is simply forgotten. */
class ComponentMouseStateManager : public juce::MouseListener
{
public:
    ComponentMouseStateManager() = default;
    ~ComponentMouseStateManager() override;

    /** Watches the component and its children. */
    void addComponent (juce::Component& component);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    std::vector<juce::Component::SafePointer<juce::Component>> components;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentMouseStateManager)
};
} // namespace ombrel
