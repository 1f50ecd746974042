/*
 * Turns command-line options into one settings record per input, checks a batch for files that
 * would be read and written under two names, and runs one render from files to files. run() opens
 * and checks the input, the written names and the side-chain, builds a processor and applies
 * preset, side-chain switch and --set values, chooses the output format, then creates each output
 * as a temporary file before renderToFile streams the processed audio into it. The plot is drawn
 * afterwards from the render's analysis, and the temporaries are committed only after the audio
 * and any plot have finished. Every failure returns early with one line naming the file or option,
 * and the hooks are told the temporary files so an interrupt can delete them.
 */
#include "render/RenderJob.h"

#include "core/PluginProcessor.h"
#include "presets/PresetManager.h"
#include "render/OutputFile.h"
#include "render/ParameterText.h"
#include "render/RenderPlot.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <string>

#include <sys/stat.h>

namespace ombrel::render
{
namespace
{
    /** A path as the user will recognise it: relative below the working folder, else absolute. */
    juce::String displayPath (const juce::File& file)
    {
        const auto working = juce::File::getCurrentWorkingDirectory();
        // isAChildOf holds at any depth, so a file in a subfolder shows as e.g. "takes/a.wav";
        // anything outside the working folder shows its full path.
        return file.isAChildOf (working) ? file.getRelativePathFrom (working) : file.getFullPathName();
    }

    // Gives the extension with its dot; an empty format name gives an empty extension rather than
    // a lone ".".
    juce::String extensionForFormat (const juce::String& format)
    {
        if (format == "aiff")
            return ".aiff";
        return format.isNotEmpty() ? "." + format : juce::String();
    }

    juce::String describeSeconds (juce::int64 samples, double sampleRate)
    {
        // E.g. 66150 samples at 44100 Hz gives "1.50 s".
        return juce::String ((double) samples / sampleRate, 2) + " s";
    }

    // A default-constructed juce::File marks an option that was not given; any other file counts
    // as used.
    bool isUsed (const juce::File& file) { return file != juce::File(); }

    /** The one-line error: what it is about, then why. */
    juce::Result failure (const juce::String& subject, const juce::String& reason)
    {
        return juce::Result::fail (subject + ": " + reason);
    }

    juce::Result failure (const juce::File& file, const juce::String& reason)
    {
        return failure (displayPath (file), reason);
    }

    /** Nothing the render writes may be a file it reads, or another file it writes. */
    juce::Result checkWrittenFiles (const RenderJobSettings& settings)
    {
        // Output and then plot are each compared with input, side-chain and preset in that order,
        // so the first clash in that order is the one reported; unused files are skipped on both
        // sides.
        for (const auto& [written, kind] : { std::pair { settings.output, "output" }, std::pair { settings.plot, "plot" } })
        {
            if (! isUsed (written))
                continue;
            for (const auto& [read, what] : { std::pair { settings.input, "input" }, std::pair { settings.sidechain, "side-chain" }, std::pair { settings.preset, "preset" } })
                if (isUsed (read) && isSameFile (written, read))
                    return failure (written, juce::String ("is the ") + what + " file; refusing to overwrite it with the " + kind);
        }

        // The plot must not share the output's file either, or one would replace the other.
        if (isUsed (settings.plot) && isSameFile (settings.plot, settings.output))
            return failure (settings.plot, "is the output file too");

        return juce::Result::ok();
    }

    juce::Result openSidechain (AudioFiles& audioFiles, const juce::File& file, const juce::AudioFormatReader& input,
                                std::unique_ptr<juce::AudioFormatReader>& sidechain, juce::StringArray& warnings)
    {
        // open fills sidechain only on success; the checks below dereference it after that.
        if (const auto opened = audioFiles.open (file, sidechain); opened.failed())
            return failure (file, opened.getErrorMessage());
        if (sidechain->numChannels > 2)
            return failure (file, "has " + juce::String (sidechain->numChannels) + " channels; a side-chain is mono or stereo");
        // The rates must match exactly, because the renderer reads both files sample by sample on
        // one timeline.
        if (sidechain->sampleRate != input.sampleRate)
            return failure (file, "sample rate " + juce::String (sidechain->sampleRate) + " Hz differs from the input's "
                                      + juce::String (input.sampleRate) + " Hz; resample one of them first");

        // Signed on purpose: the sign picks the warning. E.g. a side-chain of 88200 samples
        // against an input of 132300 at 44100 Hz gives -44100, reported as "1.00 s shorter".
        const auto difference = sidechain->lengthInSamples - input.lengthInSamples;
        if (difference < 0)
            warnings.add ("side-chain " + displayPath (file) + " is " + describeSeconds (-difference, input.sampleRate)
                          + " shorter than the input; the gate hears silence after its end");
        else if (difference > 0)
            warnings.add ("side-chain " + displayPath (file) + " is " + describeSeconds (difference, input.sampleRate)
                          + " longer than the input; the rest is ignored");

        return juce::Result::ok();
    }

    juce::Result loadPreset (BrimvaleAudioProcessor& processor, const juce::File& file, juce::String& label, juce::StringArray& warnings)
    {
        // These two cases are caught before PresetManager tries the file, so each gets its own
        // plain message.
        if (file.isDirectory())
            return failure (file, "is a folder, not a preset");
        if (! file.existsAsFile())
            return failure (file, "no such file");

        PresetManager presets (processor);
        presets.onWrongFileKind = [] (const juce::String&, const juce::String&) {}; // reported as an error instead
        // Only a readable preset passes; cannot open, not a preset and damaged each fail, while a
        // preset that leaves parameters out only warns.
        const auto report = presets.loadPreset (file.getFullPathName().toStdString());

        if (report.status == PresetManager::LoadStatus::cannotOpen)
            return failure (file, "cannot be opened");
        if (report.status == PresetManager::LoadStatus::notAPreset)
            return failure (file, PresetManager::getWrongFileMessage());
        if (report.status == PresetManager::LoadStatus::damaged)
            return failure (file, "line " + juce::String (report.line) + ": " + juce::String (report.problem) + "; not a preset that can be read whole");
        // E.g. applied 40 and defaulted 2 gives "stores 40 of 42 parameters".
        if (report.defaulted > 0)
            warnings.add ("preset " + displayPath (file) + " stores " + juce::String (report.applied) + " of "
                          + juce::String (report.applied + report.defaulted) + " parameters; the others take their defaults");

        // The label is set only after a successful load, so a failed load leaves the caller's
        // label untouched.
        label = juce::String (PresetManager::getLabelText (file.getFullPathName().toStdString()));
        return juce::Result::ok();
    }

    /** Preset, then the side-chain switch, then the --set values, so later ones win. */
    juce::Result applySettings (BrimvaleAudioProcessor& processor, const RenderJobSettings& settings,
                                juce::String& presetLabel, juce::StringArray& warnings)
    {
        if (isUsed (settings.preset))
            if (const auto loaded = loadPreset (processor, settings.preset, presetLabel, warnings); loaded.failed())
                return loaded;

        const auto& sidechainToggle = config::Macro::sidechainToggle.id;
        // A given side-chain file forces the toggle On even when the preset stored Off; a --set
        // below can still turn it Off.
        if (isUsed (settings.sidechain))
            ParameterText::apply (processor.mParameters, sidechainToggle, "On");

        // The first assignment that fails stops the job, with the assignment as typed as the
        // subject, e.g. "--set mix=abc: ...".
        for (const auto& assignment : settings.assignments)
            if (const auto applied = ParameterText::apply (processor.mParameters, assignment.id, assignment.text); applied.failed())
                return failure ("--set " + assignment.id + "=" + assignment.text, applied.getErrorMessage());

        // Checked after every value is applied so it sees the final state; a normalised value of
        // 0.5 or more counts as On.
        if (! isUsed (settings.sidechain) && processor.mParameters.getParameter (sidechainToggle)->getValue() >= 0.5f)
            warnings.add ("sidechainToggle is On but no --sidechain file is given: the gate hears silence and stays at its floor");

        return juce::Result::ok();
    }
} // namespace

namespace
{
    /** What makes two names the same file: the device and inode of an existing file, else the
        real path of its folder with its name. */
    std::string fileIdentity (const juce::File& file)
    {
        struct stat status {};
        // stat follows symbolic links, so a link and its target, or two hard links, give the same
        // device and inode and compare equal.
        if (::stat (file.getFullPathName().toRawUTF8(), &status) == 0)
            return "inode " + std::to_string (status.st_dev) + ":" + std::to_string (status.st_ino);

        // A file not yet written has no inode; resolving its folder with realpath still matches a
        // folder reached through a link. If even the folder cannot be resolved, the full path as
        // given is used.
        char folder[PATH_MAX];
        if (::realpath (file.getParentDirectory().getFullPathName().toRawUTF8(), folder) != nullptr)
            return "path " + std::string (folder) + "/" + file.getFileName().toStdString();
        return "path " + file.getFullPathName().toStdString();
    }
} // namespace

// Every read of every job is gathered first, so an output of an early job that names the input of
// a later job is still caught. Each written file is then checked against all reads and against the
// files written by earlier jobs.
juce::Result checkFileNames (const std::vector<RenderJobSettings>& jobs)
{
    struct Use
    {
        juce::File file;
        juce::String role;
    };

    std::map<std::string, Use> read, written;

    // emplace keeps the first role for an identity, so reading one file in several jobs is allowed
    // and names its first use.
    for (const auto& job : jobs)
        for (const auto& [file, role] : { std::pair { job.input, "input" }, std::pair { job.sidechain, "side-chain" }, std::pair { job.preset, "preset" } })
            if (isUsed (file))
                read.emplace (fileIdentity (file), Use { file, juce::String (role) + " " + displayPath (file) });

    for (const auto& job : jobs)
    {
        for (const auto& [file, role] : { std::pair { job.output, "output" }, std::pair { job.plot, "plot" } })
        {
            if (! isUsed (file))
                continue;

            const auto identity = fileIdentity (file);
            const auto what = juce::String (role) + " of " + displayPath (job.input);

            // Identities, not spellings, are compared, so "./a.wav" and "a.wav" clash like equal
            // names.
            if (const auto found = read.find (identity); found != read.end())
                return failure (file, "the " + what + " would overwrite the " + found->second.role + "; name the output differently");
            // A failed emplace means an earlier job already writes this identity; the stored role
            // names that earlier job in the message.
            if (const auto [found, added] = written.emplace (identity, Use { file, what }); ! added)
                return failure (file, "both the " + found->second.role + " and the " + what + "; name them apart");
        }
    }

    return juce::Result::ok();
}

// E.g. input "take.flac" with no folder gives "take-sorvanta.wav" beside it for format "wav", and
// "take-sorvanta.flac" for an empty format, since getFileExtension keeps the dot.
juce::File defaultOutputFor (const juce::File& input, const juce::File& folder, const juce::String& format)
{
    const auto extension = format.isNotEmpty() ? extensionForFormat (format) : input.getFileExtension();
    // A default-constructed folder means no output folder was given.
    const auto target = folder == juce::File() ? input.getParentDirectory() : folder;
    return target.getChildFile (input.getFileNameWithoutExtension() + "-sorvanta" + extension);
}

std::vector<RenderJobSettings> settingsForInputs (const CommandLineOptions& options, const juce::File& workingFolder)
{
    const auto resolve = [&] (const juce::String& path) {
        // An empty path stays a default-constructed File, the mark of an unused option; others are
        // resolved below workingFolder.
        return path.isEmpty() ? juce::File() : workingFolder.getChildFile (path);
    };

    std::vector<RenderJobSettings> jobs;
    for (const auto& input : options.inputs)
    {
        RenderJobSettings job;
        job.input = resolve (input);
        // A named output applies to every input, so several inputs with one named output all
        // target one file; checkFileNames reports that clash.
        job.output = options.output.isNotEmpty() ? resolve (options.output)
                                                 : defaultOutputFor (job.input, resolve (options.outputFolder), options.format);
        // Records whether the name was typed, so chooseOutputFormat can hold a typed name's
        // extension to its format.
        job.outputNamed = options.output.isNotEmpty();
        job.sidechain = resolve (options.sidechain);
        job.preset = resolve (options.preset);
        job.plot = resolve (options.plot);
        job.format = options.format;
        job.bitDepth = options.bitDepth;
        job.assignments = options.assignments;
        job.tempo = options.tempo;
        job.keepLatency = options.keepLatency;
        jobs.push_back (std::move (job));
    }
    return jobs;
}

RenderJob::Result RenderJob::run (const RenderJobSettings& settings, const Hooks& hooks)
{
    Result result;
    // Returns result itself so each check can end with return failed (...); warnings gathered so
    // far stay in the result.
    const auto failed = [&result] (const juce::Result& error) -> Result& {
        result.outcome = Outcome::failed;
        result.error = error.getErrorMessage();
        return result;
    };

    // Every check comes before any audio is processed, so a mistake costs no time.
    std::unique_ptr<juce::AudioFormatReader> input;
    // The input is opened first because the checks below need its channel count and sample rate.
    if (const auto opened = audioFiles.open (settings.input, input); opened.failed())
        return failed (failure (settings.input, opened.getErrorMessage()));

    const auto channels = static_cast<int> (input->numChannels);
    if (channels > 2)
        return failed (failure (settings.input, "has " + juce::String (channels) + " channels; sorvanta renders mono or stereo"));

    if (const auto checked = checkWrittenFiles (settings); checked.failed())
        return failed (checked);

    std::unique_ptr<juce::AudioFormatReader> sidechain;
    if (isUsed (settings.sidechain))
        if (const auto opened = openSidechain (audioFiles, settings.sidechain, *input, sidechain, result.warnings); opened.failed())
            return failed (opened);

    // The processor is built only once every file check has passed.
    BrimvaleAudioProcessor processor;
    // The preset's label goes straight into the summary, where the plot title reads it.
    if (const auto applied = applySettings (processor, settings, result.summary.preset, result.warnings); applied.failed())
        return failed (applied);

    AudioFiles::OutputFormat format;
    // The format is settled before any file is created, so an unusable format or bit depth leaves
    // nothing on disk.
    if (const auto chosen = audioFiles.chooseOutputFormat (*input, settings.output, settings.format, settings.bitDepth, settings.outputNamed, format); chosen.failed())
        return failed (failure (settings.output, chosen.getErrorMessage()));

    // Every file of the render is created (as a temporary file) before any audio is processed, so
    // a folder that cannot be written or a file that must not be replaced costs no time, and
    // either all of them take their place or none does.
    std::unique_ptr<OutputFile> audio, plot;
    if (const auto created = OutputFile::create (settings.output, audio); created.failed())
        return failed (failure (settings.output, created.getErrorMessage()));
    if (isUsed (settings.plot))
        if (const auto created = OutputFile::create (settings.plot, plot); created.failed())
            return failed (failure (settings.plot, created.getErrorMessage()));

    const auto announce = [&hooks] (const juce::Array<juce::File>& files) {
        if (hooks.temporaryFilesChanged)
            hooks.temporaryFilesChanged (files);
    };
    // Announced before any audio is written, so an interrupt during the render knows which files
    // to delete.
    announce (plot != nullptr ? juce::Array<juce::File> { audio->getTemporaryFile(), plot->getTemporaryFile() }
                              : juce::Array<juce::File> { audio->getTemporaryFile() });
    // Declared after audio and plot, so on any return from here on it announces the empty list
    // before those two are destroyed.
    const juce::ScopeGuard forget { [&] { announce ({}); } };

    OfflineRenderer::Result rendered;
    if (const auto written = renderToFile (processor, *input, sidechain.get(), settings, format, *audio, hooks, rendered); written.failed())
    {
        // renderToFile returns a failure for a cancel too; the outcome is taken from the renderer
        // so a cancel is reported as cancelled, which failed() would not allow.
        result.outcome = rendered.outcome == Outcome::cancelled ? Outcome::cancelled : Outcome::failed;
        result.error = written.getErrorMessage();
        return result;
    }

    auto& summary = result.summary;
    summary.input = displayPath (settings.input);
    summary.output = displayPath (settings.output);
    summary.sidechain = isUsed (settings.sidechain) ? displayPath (settings.sidechain) : juce::String();
    summary.outputFormat = AudioFiles::describe (*format.format, format.bitDepth);
    summary.channels = channels;
    summary.latencySamples = rendered.latencySamples;
    summary.latencyKept = settings.keepLatency;
    // Measurements come from the renderer's analysis, which the plot below draws as well.
    summary.takeMeasurements (*rendered.analysis);

    // The plot is drawn only after the audio file has been finished, so it shows a completed
    // render.
    if (plot != nullptr)
    {
        summary.plot = displayPath (settings.plot);
        auto stream = plot->createStream();
        if (! RenderPlot::writePng (RenderPlot::draw (*rendered.analysis, summary), *stream))
            return failed (failure (settings.plot, plot->getError().isNotEmpty() ? plot->getError() : "could not encode the picture"));
        // The stream is dropped before finish() so all of the plot's writing is over before the
        // file is finished.
        stream.reset();
        if (const auto finished = plot->finish(); finished.failed())
            return failed (failure (settings.plot, finished.getErrorMessage()));
    }

    // Audio is committed before the plot, and each commit's failure names that file's target.
    for (auto* file : { audio.get(), plot.get() })
        if (file != nullptr)
            if (const auto committed = file->commit(); committed.failed())
                return failed (failure (file->getTarget(), committed.getErrorMessage()));

    result.outcome = Outcome::finished;
    return result;
}

juce::Result RenderJob::renderToFile (BrimvaleAudioProcessor& processor,
                                      juce::AudioFormatReader& input,
                                      juce::AudioFormatReader* sidechain,
                                      const RenderJobSettings& settings,
                                      const AudioFiles::OutputFormat& format,
                                      OutputFile& output,
                                      const Hooks& hooks,
                                      OfflineRenderer::Result& rendered)
{
    const auto channels = static_cast<int> (input.numChannels);
    auto stream = output.createStream();
    // The writer takes the input's sample rate and channel count, so the output matches the input
    // in both.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.format->createWriterFor (
        stream.get(), input.sampleRate, (unsigned int) channels, format.bitDepth, {}, format.qualityIndex));
    // A null writer means the chosen format cannot hold this rate and channel count; the stream is
    // still owned here and freed on return.
    if (writer == nullptr)
        return failure (settings.output, AudioFiles::describe (*format.format, format.bitDepth) + " cannot store "
                                             + juce::String (input.sampleRate) + " Hz " + (channels == 1 ? "mono" : "stereo"));
    // Released only after the writer exists, so the stream has exactly one owner on every path.
    stream.release(); // the writer owns it now

    OfflineRenderer::Options options;
    options.keepLatency = settings.keepLatency;
    options.tempo = settings.tempo;
    options.blockSize = settings.blockSize;
    options.cancel = hooks.cancel;
    options.progress = hooks.progress;

    if (hooks.started)
        hooks.started ((double) input.lengthInSamples / input.sampleRate);

    rendered = OfflineRenderer::render (processor, input, sidechain, *writer, options);
    // The writer is closed on every outcome, cancel included, before the outcome decides whether
    // the file is finished.
    writer.reset(); // writes the header's final sizes

    if (rendered.outcome == Outcome::cancelled)
        return failure (settings.output, "interrupted; nothing written");

    if (rendered.outcome == Outcome::failed)
    {
        using Source = OfflineRenderer::Source;
        // The failing source decides which file the message names; anything not input or
        // side-chain is blamed on the output.
        const auto& subject = rendered.failedFile == Source::input ? settings.input : rendered.failedFile == Source::sidechain ? settings.sidechain : settings.output;
        // When the output failed and the OutputFile recorded its own error, that error replaces
        // the renderer's message.
        const auto& reason = rendered.failedFile == Source::output && output.getError().isNotEmpty() ? output.getError() : rendered.error;
        return failure (subject, reason + "; nothing written");
    }

    // finish() comes only after the writer is closed, so the file it finishes holds the final
    // header.
    if (const auto finished = output.finish(); finished.failed())
        return failure (settings.output, finished.getErrorMessage() + "; nothing written");

    return juce::Result::ok();
}
} // namespace ombrel::render
