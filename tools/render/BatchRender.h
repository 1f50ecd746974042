#pragma once

#include "render/RenderJob.h"

#include <atomic>
#include <functional>
#include <vector>

namespace ombrel::render
{
/**
    Renders independent files on several threads at once. Each thread renders one file after
    another, each by a RenderJob of its own (its own processor and readers), taking the next
    file in input order. The calling thread waits and is the only one that reports: each file's
    result in input order, and the batch's progress now and then, so whatever it prints is
    never interleaved.

    After a cancel no further file is started; the files already running stop at their next
    block and clean up as a single render does.
*/
class BatchRender
{
public:
    /** How far the batch is. */
    struct Progress
    {
        int filesDone = 0, files = 0;
        double fraction = 0.0;          ///< of the whole batch, each file weighing the same
        double secondsStarted = 0.0;    ///< the audio of the files started so far
    };

    struct Events
    {
        const std::atomic<bool>* cancel = nullptr;
        /** Called first on each worker thread, before it renders (e.g. to block signals that the
            calling thread handles). */
        std::function<void()> workerStarted;
        /** On the calling thread, in input order, for every file that was started. */
        std::function<void (size_t index, const RenderJob::Result&)> finished;
        /** On the calling thread, a few times a second and after every file. */
        std::function<void (const Progress&)> progress;
        /** On a worker thread: its temporary files, as RenderJob::Hooks tells them. `worker`
            counts from 0 below the number of threads. */
        std::function<void (int worker, const juce::Array<juce::File>&)> temporaryFilesChanged;
    };

    /** The default number of threads: one per core, at least one. */
    static int defaultThreadCount();

    /** The threads a batch runs: no more than it has files. */
    static int threadsFor (int requested, size_t files);

    /** Renders every file (or, after a cancel, those started before it) and returns when all
        threads are done. */
    static void run (const std::vector<RenderJobSettings>& jobs, int threads, const Events& events);
};
} // namespace ombrel::render
