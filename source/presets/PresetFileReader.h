#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ombrel::presets
{
/** What a preset file holds, read whole and exactly, or where and why it cannot be. */
struct PresetFileContents
{
    enum class Status
    {
        read,          ///< every line as the format says
        cannotOpen,    ///< missing, not a regular file or unreadable
        wrongKind,     ///< the first line is not the product name
        damaged        ///< a preset that cannot be read whole: `line` and `problem` say why
    };

    Status status = Status::cannotOpen;
    int statedCount = 0;                           ///< N, as the second line states it
    std::vector<std::pair<int, float>> values;     ///< parameter index and normalised value (0 to 1), in file order
    int line = 0;                                  ///< the line a damaged file goes wrong at, from 1
    std::string problem;                           ///< what is wrong there
};

/**
    Reads a preset file: the product name (after an optional UTF-8 byte-order mark), the count N
    of stored parameters (at least 1), N pairs of an ID line and a value line, and nothing after
    them but empty lines. Lines end in LF or CR LF; the last one may lack its end.

    Each of the first `parameterIds.size()` pairs must name a parameter that no earlier pair
    named, and hold a decimal number, which is clamped to 0 to 1. Pairs beyond that many are
    checked for their shape and ignored. Anything else makes the file damaged, so a preset is
    either read as a whole or not at all. At most `maximumFileBytes` are read, lines of at most
    `maximumLineBytes`.
*/
PresetFileContents readPresetFile (const std::string& path,
                                   const std::string& productName,
                                   const std::vector<std::string>& parameterIds,
                                   std::size_t maximumFileBytes,
                                   std::size_t maximumLineBytes);
} // namespace ombrel::presets
