#pragma once

#include "render/AudioFiles.h"
#include "render/CommandLine.h"
#include "render/OfflineRenderer.h"
#include "render/RenderSummary.h"

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace ombrel::render
{
class OutputFile;

/** One render: files resolved, settings as typed. */
struct RenderJobSettings
{
    juce::File input, output;
    bool outputNamed = true;              ///< typed by the user (its extension must name its format), not derived from the input
    juce::File sidechain, preset, plot;   ///< default-constructed when not used
    juce::String format;                  ///< short name or empty
    int bitDepth = 0;
    std::vector<ParameterAssignment> assignments;
    std::optional<double> tempo;
    bool keepLatency = false;
    int blockSize = OfflineRenderer::defaultBlockSize;
};

/** The settings for each input of a command line, with its output named; relative paths are
    resolved against `workingFolder`. */
std::vector<RenderJobSettings> settingsForInputs (const CommandLineOptions& options, const juce::File& workingFolder);

/** Checks a whole batch before anything is rendered: no file is written twice (two inputs of the
    same name into one --out-dir), and no file one render writes is a file any render reads
    (`take-sorvanta.wav take.wav` would render take.wav over the first input). */
juce::Result checkFileNames (const std::vector<RenderJobSettings>& jobs);

/** The default output of an input: INPUT-sorvanta.EXT in `folder` (the input's own when empty),
    EXT from the chosen format name, else the input's extension. */
juce::File defaultOutputFor (const juce::File& input, const juce::File& folder, const juce::String& format);

/**
    Runs one render from files to files: checks every file and setting before any audio is
    processed, renders into a temporary file in the output's folder and draws the plot into
    another beside the plot's target, and renames both into place once both are complete and on
    disk. A failure or a cancel leaves no output file behind, keeps the files it would have
    replaced, and never touches the input. All of a file's work is in run(), so a batch could
    run several jobs at once.
*/
class RenderJob
{
public:
    using Outcome = OfflineRenderer::Outcome;

    struct Result
    {
        Outcome outcome = Outcome::failed;
        juce::String error;          ///< one line naming the file (or option) and the reason
        juce::StringArray warnings;  ///< things the user may not expect, one line each
        RenderSummary summary;       ///< filled for a finished render
    };

    struct Hooks
    {
        const std::atomic<bool>* cancel = nullptr;
        /** Called once before the first block with the input's duration in seconds. */
        std::function<void (double)> started;
        /** Called after every block with the share done, 0 to 1. */
        std::function<void (double)> progress;
        /** Told the temporary files before they are written, and an empty list once they are gone
            or renamed: what a signal handler must delete. */
        std::function<void (const juce::Array<juce::File>&)> temporaryFilesChanged;
    };

    explicit RenderJob (AudioFiles& files) : audioFiles (files) {}

    Result run (const RenderJobSettings& settings, const Hooks& hooks);
    Result run (const RenderJobSettings& settings) { return run (settings, Hooks()); }

private:
    /** Renders into the output's temporary file and finishes it. */
    juce::Result renderToFile (BrimvaleAudioProcessor& processor,
                               juce::AudioFormatReader& input,
                               juce::AudioFormatReader* sidechain,
                               const RenderJobSettings& settings,
                               const AudioFiles::OutputFormat& format,
                               OutputFile& output,
                               const Hooks& hooks,
                               OfflineRenderer::Result& rendered);

    AudioFiles& audioFiles;
};
} // namespace ombrel::render
