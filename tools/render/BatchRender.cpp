#include "render/BatchRender.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace ombrel::render
{
namespace
{
    constexpr std::chrono::milliseconds progressInterval { 100 };

    /** What the threads of a batch share. */
    struct BatchState
    {
        explicit BatchState (size_t files) : fractions (files), results (files)
        {
            for (auto& fraction : fractions)
                fraction.store (0.0);
        }

        std::atomic<size_t> nextFile { 0 };
        std::vector<std::atomic<double>> fractions;   ///< per file, written by the thread rendering it

        std::mutex mutex;   ///< guards the rest
        std::condition_variable changed;
        std::vector<std::optional<RenderJob::Result>> results;
        int filesDone = 0;
        double secondsStarted = 0.0;
        int threadsRunning = 0;

        /** With the mutex held. */
        BatchRender::Progress progress() const
        {
            double sum = 0.0;
            for (const auto& fraction : fractions)
                sum += fraction.load (std::memory_order_relaxed);
            const auto files = static_cast<int> (results.size());
            return { filesDone, files, files > 0 ? sum / files : 1.0, secondsStarted };
        }
    };

    RenderJob::Result renderOneFile (RenderJob& job, const RenderJobSettings& settings, const RenderJob::Hooks& hooks)
    {
        // An exception must not end the whole batch; the job's files clean up as it unwinds.
        try
        {
            return job.run (settings, hooks);
        }
        catch (const std::exception& e)
        {
            RenderJob::Result failed;
            failed.error = settings.input.getFileName() + ": " + e.what() + "; nothing written";
            return failed;
        }
    }

    void renderFilesInTurn (const std::vector<RenderJobSettings>& jobs, int worker, BatchState& state, const BatchRender::Events& events)
    {
        AudioFiles audioFiles;
        RenderJob job (audioFiles);

        while (events.cancel == nullptr || ! events.cancel->load())
        {
            const auto index = state.nextFile.fetch_add (1);
            if (index >= jobs.size())
                break;

            RenderJob::Hooks hooks;
            hooks.cancel = events.cancel;
            hooks.started = [&state] (double seconds) {
                const std::lock_guard<std::mutex> lock (state.mutex);
                state.secondsStarted += seconds;
            };
            hooks.progress = [&state, index] (double fraction) { state.fractions[index].store (fraction, std::memory_order_relaxed); };
            if (events.temporaryFilesChanged)
                hooks.temporaryFilesChanged = [&events, worker] (const juce::Array<juce::File>& files) { events.temporaryFilesChanged (worker, files); };

            auto result = renderOneFile (job, jobs[index], hooks);

            {
                const std::lock_guard<std::mutex> lock (state.mutex);
                state.fractions[index].store (1.0, std::memory_order_relaxed);
                state.results[index] = std::move (result);
                ++state.filesDone;
            }
            state.changed.notify_all();
        }
    }

    /** A worker thread. It is detached and counted instead of joined, so that the process can end
        at once (a second Ctrl-C) with no thread left unjoined: once it has counted itself out it
        touches nothing of the batch again. */
    void runWorker (const std::vector<RenderJobSettings>& jobs, int worker, BatchState& state, const BatchRender::Events& events)
    {
        if (events.workerStarted)
            events.workerStarted();

        renderFilesInTurn (jobs, worker, state, events);

        const std::lock_guard<std::mutex> lock (state.mutex);
        --state.threadsRunning;
        state.changed.notify_all();
    }
} // namespace

int BatchRender::defaultThreadCount()
{
    return juce::jlimit (1, maximumJobs, static_cast<int> (std::thread::hardware_concurrency()));
}

int BatchRender::threadsFor (int requested, size_t files)
{
    return static_cast<int> (std::min (static_cast<size_t> (std::max (requested, 1)), files));
}

void BatchRender::run (const std::vector<RenderJobSettings>& jobs, int threads, const Events& events)
{
    BatchState state (jobs.size());
    const auto threadCount = threadsFor (threads, jobs.size());
    state.threadsRunning = threadCount;

    for (int worker = 0; worker < threadCount; ++worker)
    {
        try
        {
            std::thread (runWorker, std::cref (jobs), worker, std::ref (state), std::cref (events)).detach();
        }
        catch (const std::system_error&)
        {
            // The system has no thread left to give: the threads started share the files. With
            // none, nothing runs and there is nothing to wait for.
            const std::lock_guard<std::mutex> lock (state.mutex);
            state.threadsRunning -= threadCount - worker;
            if (worker == 0)
                throw;
            break;
        }
    }

    // Results are reported in input order: a file that finishes early waits for those before it.
    size_t reported = 0;
    const auto nextIsReady = [&] { return reported < jobs.size() && state.results[reported].has_value(); };

    std::unique_lock<std::mutex> lock (state.mutex);
    for (;;)
    {
        state.changed.wait_for (lock, progressInterval, [&] { return nextIsReady() || state.threadsRunning == 0; });

        while (nextIsReady())
        {
            const auto index = reported++;
            const auto result = std::move (*state.results[index]);
            state.results[index].reset();
            const auto progress = state.progress();

            lock.unlock();
            if (events.finished)
                events.finished (index, result);
            if (events.progress)
                events.progress (progress);
            lock.lock();
        }

        // Once every thread is done, files without a result were never started (a cancel).
        if (state.threadsRunning == 0)
            return;

        const auto progress = state.progress();
        lock.unlock();
        if (events.progress)
            events.progress (progress);
        lock.lock();
    }
}
} // namespace ombrel::render
