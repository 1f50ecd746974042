// sorvanta-render: renders audio files offline through the sorvanta processor.

#include "render/BatchRender.h"
#include "render/CommandLine.h"
#include "render/DemoTracks.h"
#include "render/ProgressBar.h"
#include "render/RenderJob.h"
#include "render/TemporaryFileRegistry.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <unistd.h>

namespace
{
constexpr int exitBadCommandLine = 2;
constexpr int exitInterrupted = 130;

// Shared with the signal handler, so only lock-free atomics and fixed buffers.
std::atomic<bool> cancelRequested { false };
ombrel::render::TemporaryFileRegistry temporaryFiles;

constexpr int terminationSignals[] { SIGINT, SIGTERM, SIGHUP };

extern "C" void onTerminationSignal (int)
{
    // The first signal asks every render to stop at its next block, which then removes its
    // temporary files. A second one does not wait: it removes them itself and leaves.
    if (cancelRequested.exchange (true))
    {
        temporaryFiles.removeAll();
        ::_exit (exitInterrupted);
    }
}

void installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    for (auto signal : terminationSignals)
        ::sigaction (signal, &action, nullptr);

    // Past a file size limit (ulimit -f) a write then fails like one on a full disk, and the
    // render cleans up, instead of the process dying with its temporary file left behind.
    ::signal (SIGXFSZ, SIG_IGN);
}

/** Signals go to the main thread, which only waits, never to a thread in the middle of writing. */
void blockTerminationSignalsOnThisThread()
{
    sigset_t signals;
    sigemptyset (&signals);
    for (auto signal : terminationSignals)
        sigaddset (&signals, signal);
    ::pthread_sigmask (SIG_BLOCK, &signals, nullptr);
}

void printError (const juce::String& message)
{
    std::cerr << "sorvanta-render: " << message << std::endl;
}

int makeDemo (const juce::File& folder)
{
    juce::Array<juce::File> written;
    if (const auto result = ombrel::render::DemoTracks::write (folder, written); result.failed())
    {
        printError (result.getErrorMessage());
        return 1;
    }

    for (const auto& file : written)
        std::cout << "wrote " << file.getRelativePathFrom (juce::File::getCurrentWorkingDirectory()) << "\n";
    return 0;
}

int renderAll (const ombrel::render::CommandLineOptions& options)
{
    using namespace ombrel::render;

    const auto jobs = settingsForInputs (options, juce::File::getCurrentWorkingDirectory());
    if (const auto named = checkFileNames (jobs); named.failed())
    {
        printError (named.getErrorMessage());
        return exitBadCommandLine;
    }

    const auto threads = BatchRender::threadsFor (options.jobs > 0 ? options.jobs : BatchRender::defaultThreadCount(), jobs.size());
    temporaryFiles.reserve (threads);

    ProgressBar progressBar ([] (const juce::String& text) { std::cerr << text << std::flush; },
                             ! options.quiet && ::isatty (STDERR_FILENO) == 1);
    auto anyFailed = false, interrupted = false;

    // Everything is printed from this thread, each file's lines together and in input order.
    BatchRender::Events events;
    events.cancel = &cancelRequested;
    events.workerStarted = blockTerminationSignalsOnThisThread;
    events.temporaryFilesChanged = [] (int worker, const juce::Array<juce::File>& files) { temporaryFiles.set (worker, files); };
    events.progress = [&] (const BatchRender::Progress& progress) {
        const auto label = jobs.size() == 1 ? jobs.front().input.getFileName()
                                            : juce::String (progress.filesDone) + "/" + juce::String (progress.files) + " files";
        progressBar.update (label, progress.fraction, progress.secondsStarted);
    };
    events.finished = [&] (size_t, const RenderJob::Result& result) {
        progressBar.clear();
        for (const auto& warning : result.warnings)
            printError ("warning: " + warning);

        if (result.outcome == RenderJob::Outcome::finished)
            std::cout << result.summary.toText() << std::flush;
        else
            printError (result.error);

        anyFailed = anyFailed || result.outcome == RenderJob::Outcome::failed;
        interrupted = interrupted || result.outcome == RenderJob::Outcome::cancelled;
    };

    BatchRender::run (jobs, threads, events);
    progressBar.clear();

    // A signal during a step that is not a block of audio (opening a file) ends the run too.
    if (interrupted || cancelRequested)
    {
        if (! interrupted)
            printError ("interrupted");
        return exitInterrupted;
    }

    return anyFailed ? 1 : 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto parsed = ombrel::render::parseCommandLine (argc, argv);

    if (! parsed.ok())
    {
        printError (parsed.error);
        return exitBadCommandLine;
    }

    if (parsed.options.showHelp)
    {
        std::cout << ombrel::render::helpText();
        return 0;
    }

    installSignalHandlers();

    // The parameter tree needs a message manager; no window or display is opened.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (parsed.options.demoFolder.isNotEmpty())
        return makeDemo (juce::File::getCurrentWorkingDirectory().getChildFile (parsed.options.demoFolder));

    return renderAll (parsed.options);
}
