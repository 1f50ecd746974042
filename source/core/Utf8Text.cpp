/*
 * Walks the bytes one sequence at a time, copying each strict UTF-8 sequence as it stands and
 * writing U+FFFD for a byte that cannot start one, then trying the very next byte as a new lead. A
 * bad lead therefore costs only itself, not the characters its claimed length would cover. isValid
 * compares the repaired text with its input.
 */
#include "core/Utf8Text.h"

#include <cstdint>

namespace ombrel::utf8
{
std::string repaired (const char* text, std::size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    std::string result;
    result.reserve (length);

    for (std::size_t i = 0; i < length && bytes[i] != 0;)
    {
        const auto lead = bytes[i];
        const auto extra = lead < 0x80 ? 0 : (lead >= 0xc2 && lead <= 0xdf) ? 1 : (lead >= 0xe0 && lead <= 0xef) ? 2 : (lead >= 0xf0 && lead <= 0xf4) ? 3 : -1;

        // A sequence that would run past length is cut short, and so is invalid.
        bool valid = extra >= 0 && i + static_cast<std::size_t> (extra) < length;
        std::uint32_t codePoint = extra <= 0 ? lead : lead & (0x3fu >> extra);

        for (int k = 1; valid && k <= extra; ++k)
        {
            const auto next = bytes[i + static_cast<std::size_t> (k)];
            valid = (next & 0xc0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        const std::uint32_t smallest[] { 0, 0x80, 0x800, 0x10000 };
        // Overlong forms fail here: E0 80 80 decodes to 0, below 0x800, so it is replaced.
        valid = valid && (extra <= 0 || codePoint >= smallest[extra]) && codePoint <= 0x10ffff
                && ! (codePoint >= 0xd800 && codePoint <= 0xdfff);

        if (valid)
        {
            result.append (text + i, static_cast<std::size_t> (extra) + 1);
            i += static_cast<std::size_t> (extra) + 1;
        }
        else
        {
            result += "\xef\xbf\xbd";
            // Continuation bytes 80 to BF give extra = -1 as leads, so each stray one becomes its
            // own U+FFFD.
            ++i;
        }
    }

    return result;
}

bool isValid (std::string_view text)
{
    return repaired (text.data(), text.size()) == text;
}
} // namespace ombrel::utf8
