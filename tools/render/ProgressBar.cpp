/*
 * Draws a one-line text progress bar that is rewritten in place with a carriage return. It appears
 * only when enabled and once the audio lasts at least minimumSeconds, and clear erases it again.
 */
#include "render/ProgressBar.h"

namespace ombrel::render
{
ProgressBar::ProgressBar (std::function<void (const juce::String&)> writeToTerminal, bool shouldShow)
    : write (std::move (writeToTerminal)), enabled (shouldShow)
{
}

void ProgressBar::update (const juce::String& label, double fraction, double secondsOfAudio)
{
    // Latches: once shown, the bar stays for every later call.
    shown = shown || (enabled && secondsOfAudio >= minimumSeconds);
    if (! shown)
        return;

    const auto text = line (label, fraction);
    if (text == drawn)
        return;

    // Trailing spaces erase what a longer previous line left behind: 40 characters drawn before
    // and 38 now need 2 spaces.
    write ("\r" + text + juce::String::repeatedString (" ", juce::jmax (0, drawn.length() - text.length())));
    drawn = text;
}

void ProgressBar::clear()
{
    if (drawn.isEmpty())
        return;

    write ("\r" + juce::String::repeatedString (" ", drawn.length()) + "\r");
    drawn.clear();
}

juce::String ProgressBar::line (const juce::String& label, double fraction)
{
    fraction = juce::jlimit (0.0, 1.0, fraction);
    const auto filled = (int) (fraction * barWidth);
    // The percentage truncates, so 0.999 shows 99 % and only exactly 1 shows 100 %.
    return label + " [" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (".", barWidth - filled) + "] "
           + juce::String ((int) (fraction * 100.0)).paddedLeft (' ', 3) + " %";
}
} // namespace ombrel::render
