/*
 * Reads numbers from user text strictly and formats durations for messages. readLeadingNumber
 * scans the span of a decimal number by hand and only then hands that span to strtod, so strtod
 * never sees text the scan rejected; readNumber accepts the text only when nothing follows the
 * number.
 */
#include "render/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace ombrel::render
{
std::optional<LeadingNumber> readLeadingNumber (const juce::String& text)
{
    const auto trimmed = text.trimStart().toStdString();
    std::size_t i = 0;
    const auto isDigit = [&] (std::size_t at) { return at < trimmed.size() && trimmed[at] >= '0' && trimmed[at] <= '9'; };

    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-'))
        ++i;

    // Digits on both sides of the point count together, so ".5" and "5." are read, but "." and a
    // lone sign are not.
    std::size_t digits = 0;
    while (isDigit (i)) { ++i; ++digits; }

    if (i < trimmed.size() && trimmed[i] == '.')
    {
        ++i;
        while (isDigit (i)) { ++i; ++digits; }
    }

    if (digits == 0)
        return std::nullopt;

    // An exponent counts only when digits follow it: "3e" is 3 followed by "e".
    if (i < trimmed.size() && (trimmed[i] == 'e' || trimmed[i] == 'E'))
    {
        auto j = i + 1;
        if (j < trimmed.size() && (trimmed[j] == '+' || trimmed[j] == '-'))
            ++j;
        if (isDigit (j))
        {
            while (isDigit (j)) ++j;
            i = j;
        }
    }

    // Only the span checked above is converted; strtod uses the "C" locale's point, as nothing
    // here changes the locale.
    const auto value = std::strtod (trimmed.substr (0, i).c_str(), nullptr);
    // An overflowing span such as "1e999" converts to infinity and is rejected.
    if (! std::isfinite (value))
        return std::nullopt;

    // For "3 dB" the value is 3 and the rest is "dB".
    return LeadingNumber { value, juce::String (trimmed.substr (i)).trim() };
}

std::optional<double> readNumber (const juce::String& text)
{
    const auto number = readLeadingNumber (text);
    if (! number || number->rest.isNotEmpty())
        return std::nullopt;
    return number->value;
}

juce::String secondsText (double seconds)
{
    return juce::String (seconds, 3) + " s";
}

juce::String secondsText (juce::int64 frames, double sampleRate)
{
    // A sample rate of zero or less cannot give seconds, so the frame count is shown instead.
    return sampleRate > 0.0 ? secondsText (static_cast<double> (frames) / sampleRate) : juce::String (frames) + " frames";
}
} // namespace ombrel::render
