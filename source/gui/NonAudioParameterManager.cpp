/*
 * Ties a juce::Value to one property of the state's non-audio child and passes its changes to
 * onValueChanged. The constructor listens to the whole state for redirects and binds once. A
 * redirect rebinds, and when the bound value differs it defers the callback to the message thread
 * through the async updater. NonAudioBooleanManager installs a callback that copies the value into
 * a toggle button and into its own onChange, and it writes button clicks back into the value.
 */
#include "gui/NonAudioParameterManager.h"

#include "core/Config.h"

namespace ombrel
{
NonAudioParameterManager::NonAudioParameterManager (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    : parameters (tree),
      propertyID (id)
{
    // The state listener serves only valueTreeRedirected; the Value listener is added inside
    // bindTo.
    parameters.state.addListener (this);
    bindTo (parameters.state);
}

NonAudioParameterManager::~NonAudioParameterManager()
{
    // Cancel first: an update still queued would otherwise call valueChanged on an object that is
    // being destroyed.
    cancelPendingUpdate();
    value.removeListener (this);
    parameters.state.removeListener (this);
}

void NonAudioParameterManager::valueTreeRedirected (juce::ValueTree& newState)
{
    // The restore may run on a host thread: follow a changed value from the message thread.
    if (bindTo (newState))
        triggerAsyncUpdate();
}

bool NonAudioParameterManager::bindTo (const juce::ValueTree& state)
{
    // Read before rebinding and compared after it, so a restore that leaves the property as it was
    // (2 before, 2 after) triggers no callback.
    const auto previous = value.getValue();
    nonAudioTree = state.getChildWithName (config::nonAudioParametersId);

    // Value::referTo tells its listeners at once: listen again only afterwards.
    value.removeListener (this);
    // The false argument keeps this Value's notifications asynchronous rather than synchronous.
    value.referTo (nonAudioTree.getPropertyAsValue (propertyID, nullptr, false));
    value.addListener (this);

    return value.getValue() != previous;
}

void NonAudioParameterManager::handleAsyncUpdate()
{
    // Reuses valueChanged, so the deferred path and a direct change run the same callback.
    valueChanged (value);
}

void NonAudioParameterManager::valueChanged (juce::Value&)
{
    if (onValueChanged)
        onValueChanged (value);
}

//==============================================================================
NonAudioBooleanManager::NonAudioBooleanManager (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                                juce::Button& buttonToBind, std::function<void (bool)> onChangeCallback)
    : NonAudioParameterManager (tree, id),
      button (&buttonToBind),
      onChange (std::move (onChangeCallback))
{
    onValueChanged = [this] (juce::Value& v)
    {
        const auto on = (bool) v.getValue();
        if (button != nullptr)
            button->setToggleState (on, juce::sendNotification);
        if (onChange)
            onChange (on);
    };

    // Called directly: the base constructor bound the value before this callback existed, so
    // binding alone never ran it.
    onValueChanged (value);

    // Only a real change is written: a restored "0" rewritten as false would call back twice.
    buttonToBind.onClick = [this]
    {
        const auto on = button->getToggleState();
        if ((bool) value.getValue() != on)
            value = on;
    };
}

NonAudioBooleanManager::~NonAudioBooleanManager()
{
    // Clears the lambda that captures this, so a later click cannot reach a destroyed manager; the
    // SafePointer skips this once the button is gone.
    if (button != nullptr)
        button->onClick = nullptr;
}
} // namespace ombrel
