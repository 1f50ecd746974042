#pragma once

#include <optional>
#include <string>

namespace ombrel::presets
{
/** A normalised value as a preset file stores it: general notation, 6 significant digits,
    independent of the C locale ("0.769231", "1", "0", "1e-05"). */
std::string formatNormalisedValue (float value);

/** The parameter count of a preset's second line: a decimal integer and nothing else (blanks
    around it allowed), saturated at `limit` so an absurd count cannot overflow. Nothing when the
    line holds anything else. */
std::optional<int> parseParameterCount (const std::string& line, int limit);

/** The value of a value line: a decimal number with an optional sign, point and exponent, and
    nothing else (blanks around it allowed), read as the parameter texts are read. Nothing when
    the line holds anything else ("0.5abc", "0,75", "nan"); a number too large for a double
    reads as infinite. */
std::optional<float> parseNormalisedValue (const std::string& line);
} // namespace ombrel::presets
