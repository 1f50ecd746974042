#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace ombrel::render
{
/** One `--set ID=VALUE`, the value still in the user's text. */
struct ParameterAssignment
{
    juce::String id;
    juce::String text;
};

/** Everything the command line asks for; paths are as typed (relative to the working folder). */
struct CommandLineOptions
{
    bool showHelp = false;
    juce::String demoFolder;               ///< --make-demo DIR: write the demo tracks instead of rendering

    juce::StringArray inputs;
    juce::String output;                   ///< -o: only with one input
    juce::String outputFolder;             ///< --out-dir: outputs named after their inputs
    juce::String sidechain;
    juce::String preset;
    juce::String plot;                     ///< --plot: only with one input
    juce::String format;                   ///< "wav", "aiff", "flac", "ogg" or empty (as the input)
    int bitDepth = 0;                      ///< 0: as the input
    std::vector<ParameterAssignment> assignments;
    std::optional<double> tempo;
    bool keepLatency = false;
    bool quiet = false;
    int jobs = 0;                          ///< --jobs: files rendered at once; 0: one per core
};

/** The most files --jobs renders at once: each holds a processor and its files. */
constexpr int maximumJobs = 256;

struct ParsedCommandLine
{
    CommandLineOptions options;
    juce::String error;   ///< empty when the arguments made sense

    bool ok() const noexcept { return error.isEmpty(); }
};

/** Reads the program's arguments (argv[1] on) as the UTF-8 text they are; an argument that is not
    UTF-8 is an error that shows its bytes. */
ParsedCommandLine parseCommandLine (int argc, const char* const* argv);

/** Reads the arguments (without the program name). Checks their shape only; files, parameter IDs
    and values are checked when a render is set up. */
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

/** The text of --help. */
juce::String helpText();

/** The lower-case names --format accepts. */
const juce::StringArray& formatNames();
} // namespace ombrel::render
