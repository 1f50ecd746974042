#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace ombrel
{
/** Binds one property of the state's "NonAudioParameters" child (an editor-only value) to a
    callback. When the host or a preset replaces the state, the binding moves to the new child;
    if the restored value differs from the one bound before, the callback follows on the message
    thread, so the editor never shows a value the state no longer holds.

    The value updates asynchronously, so the callback always runs on the message thread, also
    when the state is restored from a host thread. */
class NonAudioParameterManager : public juce::ValueTree::Listener,
                                 public juce::Value::Listener,
                                 private juce::AsyncUpdater
{
public:
    NonAudioParameterManager (juce::AudioProcessorValueTreeState& parameters, const juce::String& propertyID);
    ~NonAudioParameterManager() override;

    /** Binds to the "NonAudioParameters" child of a new state (an invalid tree when it has none). */
    void valueTreeRedirected (juce::ValueTree& newState) override;
    void valueChanged (juce::Value&) override;

    juce::AudioProcessorValueTreeState& parameters;
    const juce::String propertyID;
    juce::ValueTree nonAudioTree;
    juce::Value value;
    std::function<void (juce::Value&)> onValueChanged;

private:
    /** Binds to the child of a state; true when the value bound differs from the one before. */
    bool bindTo (const juce::ValueTree& state);
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NonAudioParameterManager)
};

/** Keeps a toggle button and a boolean editor-only value in step: the button shows the value,
    and a click on the button writes it. `onChange` runs with every change of the value, and
    once at construction so the owner starts in step with the stored state. */
class NonAudioBooleanManager : public NonAudioParameterManager
{
public:
    NonAudioBooleanManager (juce::AudioProcessorValueTreeState& parameters, const juce::String& propertyID,
                            juce::Button& button, std::function<void (bool)> onChange);
    ~NonAudioBooleanManager() override;

private:
    // The button may go before the manager does.
    juce::Component::SafePointer<juce::Button> button;
    std::function<void (bool)> onChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NonAudioBooleanManager)
};
} // namespace ombrel
