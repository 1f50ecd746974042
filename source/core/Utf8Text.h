#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ombrel::utf8
{
/** The bytes up to the first zero byte, with every sequence that is not strict UTF-8 (cut short,
    overlong, a surrogate or beyond U+10FFFF) replaced by U+FFFD. JUCE's decoder steps over a bad
    lead byte by the length the byte claims, swallowing the characters after it. */
std::string repaired (const char* text, std::size_t length);

/** True when the bytes are strict UTF-8 text without a zero byte. */
bool isValid (std::string_view text);
} // namespace ombrel::utf8
