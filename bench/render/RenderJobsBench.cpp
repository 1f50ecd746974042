// How much faster sorvanta-render gets through a folder of stems with one job per core than
// with --jobs 1: wall-clock seconds of the whole program, as a user waits for it.

#include "StemFolder.h"
#include "render/BatchRender.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace
{
// Values used when a flag is not given; jobs defaults to the renderer's own thread count.
struct Options
{
    int stems = 8;
    double seconds = 30.0;
    int runs = 3;
    int jobs = ombrel::render::BatchRender::defaultThreadCount();
};

const char* usageText = R"(usage: sorvanta_render_bench [--stems N] [--seconds S] [--runs N] [--jobs N]
Writes N drum stems of S seconds (default 8 of 30 s) and times sorvanta-render over all of them
with --jobs 1 and with --jobs N (default: one per core), taking turns, the median of --runs (3).
)";

// Reads option and value pairs: "--stems 12" is taken, while "--stems 0", "--stems 1e2" and
// "--stems 300" are refused, as is any unknown option. A refusal prints the usage and exits with
// 2.
bool readOptions (const juce::StringArray& arguments, Options& options)
{
    for (int i = 0; i + 1 < arguments.size(); i += 2)
    {
        const auto& option = arguments[i];
        const auto value = arguments[i + 1];
        // Only a plain run of digits counts as a whole number; anything else becomes -1, which
        // fails every integer range below.
        const auto whole = value.containsOnly ("0123456789") && value.isNotEmpty() ? value.getIntValue() : -1;

        if (option == "--stems" && whole >= 1 && whole <= 256)
            options.stems = whole;
        else if (option == "--runs" && whole >= 1 && whole <= 101)
            options.runs = whole;
        else if (option == "--jobs" && whole >= 1 && whole <= ombrel::render::maximumJobs)
            options.jobs = whole;
        else if (option == "--seconds" && value.getDoubleValue() >= 1.0 && value.getDoubleValue() <= 3600.0)
            options.seconds = value.getDoubleValue();
        else
            return false;
    }
    // The loop never reads a lone trailing word, so an odd count of words is refused here.
    return arguments.size() % 2 == 0;
}

// Wall-clock and child CPU seconds of one renderer run; CPU stays 0 when the run failed.
struct Timing
{
    double seconds = 0.0, cpuSeconds = 0.0;
    juce::String problem;   ///< empty when the renderer succeeded
};

/** User and system time of the finished child processes so far. */
double childCpuSeconds()
{
    // RUSAGE_CHILDREN sums only children that have been waited for, so the difference around one
    // reaped child is that child's CPU time.
    rusage usage {};
    ::getrusage (RUSAGE_CHILDREN, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// The output folder is emptied first so each run writes fresh files and the later comparison sees
// only the last run's output. The clock covers starting, reading all output and waiting for exit.
Timing timeRender (const juce::Array<juce::File>& stems, const juce::File& outputFolder, int jobs)
{
    outputFolder.deleteRecursively();
    outputFolder.createDirectory();

    juce::StringArray command { SORVANTA_RENDER_BINARY, "--quiet", "--jobs", juce::String (jobs), "--out-dir", outputFolder.getFullPathName() };
    for (const auto& stem : stems)
        command.add (stem.getFullPathName());

    juce::ChildProcess renderer;
    // Read just before starting, and only one renderer runs at a time, so the difference after it
    // finishes belongs to this run alone.
    const auto cpuBefore = childCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (! renderer.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { 0.0, 0.0, "cannot start " + command[0] };
    const auto output = renderer.readAllProcessOutput();   // until it closes its output
    renderer.waitForProcessToFinish (-1);                   // reaped, so its CPU time counts
    const auto exitCode = renderer.getExitCode();
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    // A failed run keeps its elapsed time but reports no CPU time, and its captured output becomes
    // the problem text.
    if (exitCode != 0)
        return { elapsed, 0.0, "sorvanta-render failed:\n" + output };
    return { elapsed, childCpuSeconds() - cpuBefore, {} };
}

// Sorts a copy; an even count averages the middle two, so {3, 1, 2, 4} gives 2.5. runs is at least
// 1, so the list is never empty.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Compares only files directly in each folder: the counts must match and every file in a must have
// a byte-identical namesake in b.
bool sameFiles (const juce::File& a, const juce::File& b)
{
    const auto files = a.findChildFiles (juce::File::findFiles, false);
    if (files.size() != b.findChildFiles (juce::File::findFiles, false).size())
        return false;

    for (const auto& file : files)
    {
        juce::MemoryBlock one, other;
        if (! file.loadFileAsData (one) || ! b.getChildFile (file.getFileName()).loadFileAsData (other) || one != other)
            return false;
    }
    return true;
}

juce::String loadAverage()
{
    // The first field of /proc/loadavg, the one-minute load average; an unreadable file gives an
    // empty string.
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
}
} // namespace

int main (int argc, char* argv[])
{
    Options options;
    if (! readOptions (juce::StringArray (argv + 1, argc - 1), options))
    {
        std::cerr << usageText;
        return 2;
    }

    const juce::File folder (SORVANTA_RENDER_BENCH_FOLDER);
    // write returns no files when any write fails, so a short list means the stems could not be
    // made.
    const auto stems = render_bench::StemFolder::write (folder.getChildFile ("in"), options.stems, options.seconds);
    if (stems.size() != options.stems)
    {
        std::cerr << "cannot write the stems into " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Only printed; the job count comes from the options.
    const auto cores = (int) std::thread::hardware_concurrency();
    // --jobs 1 always runs; a second count is added only when it differs, so "--jobs 1" gives a
    // single row and no comparison.
    std::vector<int> jobCounts { 1 };
    if (options.jobs != 1)
        jobCounts.push_back (options.jobs);

    std::cout << options.stems << " drum stems of " << juce::String (options.seconds, 1) << " s (stereo, 48000 Hz, 24-bit WAV) through sorvanta-render --out-dir\n"
              << "this machine has " << cores << " core" << (cores == 1 ? "" : "s") << " (load average " << loadAverage()
              << " before the runs); wall-clock seconds, median of " << options.runs << " runs taken in turns\n\n";

    // Taken in turns, so a busy machine slows every row alike.
    std::map<int, std::vector<double>> seconds, cpuSeconds;
    for (int run = 0; run < options.runs; ++run)
    {
        for (const auto jobs : jobCounts)
        {
            // Each job count writes into its own folder, which stays in place for the comparison
            // below.
            const auto timing = timeRender (stems, folder.getChildFile ("out-" + juce::String (jobs)), jobs);
            if (timing.problem.isNotEmpty())
            {
                std::cerr << timing.problem << "\n";
                return 1;
            }
            seconds[jobs].push_back (timing.seconds);
            cpuSeconds[jobs].push_back (timing.cpuSeconds);
        }
    }

    // 8 stems of 30 s make 240 s of audio; rendered in 12 s that prints 20.0 audio s per s.
    const auto audioSeconds = options.stems * options.seconds;
    // Speed-up is this serial median over each row's median: 12 s serial against 3 s prints 4.00x.
    const auto serial = median (seconds[1]);
    std::cout << "jobs   seconds   audio s per s   speed-up   CPU seconds\n";
    for (const auto jobs : jobCounts)
    {
        const auto time = median (seconds[jobs]);
        std::cout << juce::String (jobs).paddedLeft (' ', 4) << juce::String (time, 2).paddedLeft (' ', 10)
                  << juce::String (audioSeconds / time, 1).paddedLeft (' ', 16) << (juce::String (serial / time, 2) + "x").paddedLeft (' ', 11)
                  << juce::String (median (cpuSeconds[jobs]), 2).paddedLeft (' ', 14) << "\n";
    }

    // Only the files of the final run remain in each folder, so those are what gets compared.
    for (const auto jobs : jobCounts)
        if (jobs != 1)
            std::cout << "\nthe outputs of --jobs " << jobs << (sameFiles (folder.getChildFile ("out-1"), folder.getChildFile ("out-" + juce::String (jobs))) ? " are" : " are NOT")
                      << " byte-identical to those of --jobs 1\n";
    std::cout << "load average after the runs: " << loadAverage() << "\n";
    return 0;
}
