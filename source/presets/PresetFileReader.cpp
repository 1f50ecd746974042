/*
 * Reads a preset file line by line through a size-limited line reader. It expects the product
 * name, a parameter count, that many ID and value line pairs, and then only blank lines. A wrong
 * first line marks the file as another kind. Any later problem marks it damaged with the failing
 * line's number and a message, and keeps no values. Pairs that pass are kept as parameter index
 * and value clamped to 0..1, in file order.
 */
#include "presets/PresetFileReader.h"

#include "presets/PresetLineReader.h"
#include "presets/PresetText.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

namespace ombrel::presets
{
namespace
{
    /** The lines of a preset file, counted, with the reasons a line can fail the whole file. */
    class Lines
    {
    public:
        // The budget is kept only to word the message when the reader stops at it.
        Lines (const std::string& path, std::size_t maximumFileBytes, std::size_t maximumLineBytes)
            : reader (path, maximumFileBytes, maximumLineBytes), budget (maximumFileBytes)
        {
        }

        bool isOpen() const noexcept { return reader.isOpen(); }
        int number() const noexcept { return count; }

        /** True when the last line asked for was past the end of the file. */
        bool ended() const noexcept { return atEnd; }

        /** The next line, or nothing with `problem` set: the file ends, goes on past the budget, or
            the line is too long. */
        std::optional<std::string> next (std::string& problem, const std::string& expected)
        {
            auto line = reader.readLine();
            // The count rises even for a failed read, so number() names the line that failed.
            ++count;
            // Stopping at the budget is not the end of the file, so the trailing-text check still
            // fails the file in that case.
            atEnd = ! line && ! reader.stoppedAtBudget();

            // Integer division: a budget of 65536 bytes reads as "64 KiB".
            if (! line)
                problem = reader.stoppedAtBudget() ? "the file goes on beyond the " + std::to_string (budget / 1024) + " KiB a preset can have"
                                                   : "the file ends where " + expected + " should be";
            else if (line->tooLong)
                problem = "the line is too long for " + expected;

            // A too-long line does come back from the reader but is withheld here, with the
            // problem already set.
            return line && ! line->tooLong ? std::optional<std::string> (line->text) : std::nullopt;
        }

    private:
        PresetLineReader reader;
        std::size_t budget;
        int count = 0;
        bool atEnd = false;
    };

    // An empty line counts as blank.
    bool isBlank (const std::string& line) { return line.find_first_not_of (" \t") == std::string::npos; }

    std::string quoted (const std::string& text) { return "\"" + text + "\""; }
} // namespace

PresetFileContents readPresetFile (const std::string& path,
                                   const std::string& productName,
                                   const std::vector<std::string>& parameterIds,
                                   std::size_t maximumFileBytes,
                                   std::size_t maximumLineBytes)
{
    PresetFileContents contents;
    Lines lines (path, maximumFileBytes, maximumLineBytes);
    if (! lines.isOpen())
        return contents;

    // Clearing the values means a damaged file never yields a partial set of settings.
    const auto damaged = [&] (std::string problem) -> PresetFileContents&
    {
        contents.status = PresetFileContents::Status::damaged;
        contents.line = lines.number();
        contents.problem = std::move (problem);
        contents.values.clear();
        return contents;
    };

    std::string problem;

    // Editors on some systems start a UTF-8 text with a byte-order mark.
    auto product = lines.next (problem, "the product name");
    if (product && product->rfind ("\xef\xbb\xbf", 0) == 0)
        product->erase (0, 3);
    // A missing or mismatched first line means wrongKind, with no line number or problem recorded.
    if (! product || *product != productName)
    {
        contents.status = PresetFileContents::Status::wrongKind;
        return contents;
    }

    const auto countLine = lines.next (problem, "the parameter count");
    if (! countLine)
        return damaged (problem);
    const auto count = parseParameterCount (*countLine, std::numeric_limits<int>::max());
    if (! count || *count < 1)
        return damaged (quoted (*countLine) + " is not a parameter count (a whole number from 1)");
    contents.statedCount = *count;

    std::unordered_map<std::string, int> indexById;
    // emplace keeps the first index when an ID appears twice in parameterIds.
    for (size_t i = 0; i < parameterIds.size(); ++i)
        indexById.emplace (parameterIds[i], static_cast<int> (i));

    std::vector<bool> named (parameterIds.size(), false);
    const auto applied = static_cast<int> (parameterIds.size());

    for (int k = 0; k < contents.statedCount; ++k)
    {
        const auto id = lines.next (problem, "a parameter ID");
        if (! id)
            return damaged (problem + " (" + std::to_string (k) + " of the " + std::to_string (contents.statedCount) + " stated parameters read)");
        if (id->empty())
            return damaged ("an empty line where a parameter ID should be");

        const auto found = indexById.find (*id);
        // Only the first `applied` pairs are checked against the IDs and stored. With 3 known IDs
        // and a stated count of 5, the last 2 pairs must still read and parse, but they are then
        // dropped.
        if (k < applied && found == indexById.end())
            return damaged (quoted (*id) + " names no parameter");
        if (k < applied && named[static_cast<size_t> (found->second)])
            return damaged (quoted (*id) + " is named a second time");

        const auto valueLine = lines.next (problem, "the value of " + quoted (*id));
        if (! valueLine)
            return damaged (problem);
        const auto value = parseNormalisedValue (*valueLine);
        if (! value)
            return damaged (quoted (*valueLine) + " is not a number");

        if (k < applied)
        {
            named[static_cast<size_t> (found->second)] = true;
            // Out-of-range values are clamped rather than rejected: 1.2 is stored as 1.
            contents.values.emplace_back (found->second, std::clamp (*value, 0.0f, 1.0f));
        }
    }

    // What follows the stated pairs would be read by nobody: a count that does not match the file.
    for (;;)
    {
        const auto rest = lines.next (problem, "the end");
        // Blank lines are allowed after the pairs. A too-long line, or a stop at the budget,
        // returns nothing without ending the file, so it fails here.
        if (lines.ended())
            break;
        if (! rest || ! isBlank (*rest))
            return damaged ("text after the " + std::to_string (contents.statedCount) + " stated parameters");
    }

    contents.status = PresetFileContents::Status::read;
    return contents;
}
} // namespace ombrel::presets
