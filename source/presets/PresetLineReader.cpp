/*
 * Splits a regular file into lines while counting every byte against a fixed budget. The
 * constructor opens only regular files, nextByte hands out bytes until the file or the budget
 * ends, and readLine builds each line from those bytes. Once nextByte reports the end, every later
 * readLine returns nothing.
 */
#include "presets/PresetLineReader.h"

#include <filesystem>

namespace ombrel::presets
{
PresetLineReader::PresetLineReader (const std::string& path, std::size_t maxFileBytes, std::size_t maxLineBytes)
    : maximumFileBytes (maxFileBytes), maximumLineBytes (maxLineBytes)
{
    std::error_code error;
    if (path.empty() || ! std::filesystem::is_regular_file (path, error))
        return;

    file = std::fopen (path.c_str(), "rb");
}

PresetLineReader::~PresetLineReader()
{
    if (file != nullptr)
        std::fclose (file);
}

int PresetLineReader::nextByte()
{
    if (exhausted || file == nullptr)
        return EOF;

    // With a budget of 4 and a file of exactly 4 bytes, the fifth call finds consumed at 4. The
    // extra fgetc then returns EOF, so overBudget stays false.
    if (consumed >= maximumFileBytes)
    {
        // One byte more tells a file that ends at the budget from one that goes on.
        overBudget = std::fgetc (file) != EOF;
        exhausted = true;
        return EOF;
    }

    const auto c = std::fgetc (file);
    if (c == EOF)
        exhausted = true;
    else
        ++consumed;

    return c;
}

std::optional<PresetLineReader::Line> PresetLineReader::readLine()
{
    if (exhausted || file == nullptr)
        return std::nullopt;

    Line line;
    bool sawAnything = false;

    for (;;)
    {
        const auto c = nextByte();
        if (c == EOF)
            break;

        sawAnything = true;
        if (c == '\n')
            break;

        if (line.tooLong)
            continue;

        if (line.text.size() >= maximumLineBytes)
        {
            line.tooLong = true;
            line.text.clear();
            continue;
        }

        line.text.push_back (static_cast<char> (c));
    }

    // A last line without an LF is still returned; only a call that gets no byte at all ends the
    // sequence.
    if (! sawAnything)
        return std::nullopt;

    if (! line.text.empty() && line.text.back() == '\r')
        line.text.pop_back();

    return line;
}
} // namespace ombrel::presets
