#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace ombrel
{
/** The label of the preset last loaded or saved, which an editor shows when it opens.

    The preset library writes it on the message thread, a host's program change on the message
    thread or on one of its own, and the editor reads it on the message thread. The audio thread
    never touches it, so a short lock around the copy is enough. */
class PresetName
{
public:
    explicit PresetName (juce::String initial) : name (std::move (initial)) {}

    juce::String get() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return name;
    }

    void set (const juce::String& newName)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        name = newName;
    }

private:
    mutable std::mutex mutex;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (PresetName)
};
} // namespace ombrel
