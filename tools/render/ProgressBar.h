#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ombrel::render
{
/** A one-line progress bar redrawn in place, for work long enough to wait for. */
class ProgressBar
{
public:
    static constexpr double minimumSeconds = 5.0;
    static constexpr int barWidth = 40;

    /** `enabled` false keeps it silent (quiet mode, or a terminal is not attached). */
    ProgressBar (std::function<void (const juce::String&)> writeToTerminal, bool enabled);

    /** Draws the bar when its text changes, once the work holds at least minimumSeconds of audio. */
    void update (const juce::String& label, double fraction, double secondsOfAudio);

    /** Erases the bar so that other text can take its line; the next update draws it again. */
    void clear();

    /** The text of the bar line for a share done, e.g. "demo.wav [#####....]  12 %". */
    static juce::String line (const juce::String& label, double fraction);

private:
    std::function<void (const juce::String&)> write;
    bool enabled, shown = false;
    juce::String drawn;
};
} // namespace ombrel::render
