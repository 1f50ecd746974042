// The sorvanta-render program itself, run as a user runs it: its promises about the files it
// reads and writes hold for the process, its signals and its arguments, not only for the
// pieces tested in-process.

#include <catch2/catch.hpp>

#include "render/CommandLine.h"
#include "render/ProgressBar.h"
#include "render/RenderJob.h"
#include "support/RenderFixture.h"
#include "support/TestSupport.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ombrel::render;
using namespace render_fixture;

namespace
{
// Outcome of one renderer process; output and errors hold everything it wrote to stdout and
// stderr, read from files once it has ended.
struct Run
{
    int exitCode = -1;        ///< -1 when it did not exit normally
    int signal = 0;           ///< the signal that ended it, if one did
    // Set when runRenderer killed the process at its deadline; signal is then SIGKILL and exitCode
    // -1.
    bool timedOut = false;
    juce::String output, errors;
};

struct RunOptions
{
    // A default File gives an empty path, and then the child stays in the test's own working
    // folder.
    juce::File workingFolder;
    std::optional<rlim_t> fileSizeLimit;          ///< bytes, as `ulimit -f` sets it
    std::function<void (pid_t)> whileRunning;     ///< called every few milliseconds
    // Past this many seconds the child is sent SIGKILL.
    double timeoutSeconds = 120.0;
};

/** Runs the renderer with the arguments (UTF-8) and waits for it, killing it after the timeout. */
Run runRenderer (const std::vector<std::string>& arguments, const RunOptions& options)
{
    // stdout and stderr go to files in a fresh folder and are only read after the child has ended,
    // so nothing has to read them while it runs.
    const auto logs = test_support::freshTemporaryFolder ("render-command-logs");
    const auto outFile = logs.getChildFile ("stdout").getFullPathName().toStdString();
    const auto errFile = logs.getChildFile ("stderr").getFullPathName().toStdString();
    const auto folder = options.workingFolder.getFullPathName().toStdString();

    // "--quiet" always comes before the caller's arguments; the binary path is the first word,
    // which execv also takes as the program to run.
    std::vector<std::string> words { SORVANTA_RENDER_BINARY, "--quiet" };
    words.insert (words.end(), arguments.begin(), arguments.end());
    // argv points into the strings in words, so words must stay alive and unchanged until execv;
    // execv needs the closing nullptr.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    const auto pid = ::fork();
    REQUIRE (pid >= 0);

    // In the child: a failed chdir exits with 126 and a failed exec with 127, codes apart from the
    // renderer's own 1, 2 and 130 checked below.
    if (pid == 0)
    {
        // Only calls that are safe between fork and exec.
        const auto out = ::open (outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto err = ::open (errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2 (out, STDOUT_FILENO);
        ::dup2 (err, STDERR_FILENO);
        // The limit is set in the child before exec, so it binds the renderer and never the test
        // process; soft and hard limits are equal.
        if (options.fileSizeLimit)
        {
            const rlimit limit { *options.fileSizeLimit, *options.fileSizeLimit };
            ::setrlimit (RLIMIT_FSIZE, &limit);
        }
        if (! folder.empty() && ::chdir (folder.c_str()) != 0)
            ::_exit (126);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    Run run;
    int status = 0;
    // The deadline uses steady_clock, so changes to the system clock do not move it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (options.timeoutSeconds);

    // Polling with WNOHANG every 2 ms lets whileRunning watch the folder and send signals while
    // the renderer still runs; the loop ends once waitpid returns anything but 0.
    while (::waitpid (pid, &status, WNOHANG) == 0)
    {
        // After SIGKILL the blocking waitpid reaps the child, so status holds how it ended.
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            run.timedOut = true;
            break;
        }
        if (options.whileRunning)
            options.whileRunning (pid);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    // Only one of the two can be set: a normal exit gives its code and signal 0, a killed process
    // exitCode -1 and its signal.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    run.output = juce::File (outFile).loadFileAsString();
    run.errors = juce::File (errFile).loadFileAsString();
    return run;
}

// Runs with the default timeout, no size limit and no callback, only the working folder set.
Run runRenderer (const std::vector<std::string>& arguments, const juce::File& workingFolder)
{
    RunOptions options;
    options.workingFolder = workingFolder;
    return runRenderer (arguments, options);
}

/** Everything in a folder, hidden files included, with each file's bytes and permissions. */
std::map<juce::String, std::pair<juce::MemoryBlock, int>> snapshot (const juce::File& folder)
{
    // Keys are paths relative to the folder, so two snapshots of one folder compare with ==;
    // masking with 07777 keeps only permission bits, not the file type.
    std::map<juce::String, std::pair<juce::MemoryBlock, int>> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // The stat result is not checked; if it fails, status stays zeroed and the mode recorded
        // is 0.
        struct stat status {};
        ::stat (file.getFullPathName().toRawUTF8(), &status);
        files[file.getRelativePathFrom (folder)] = { bytes, (int) (status.st_mode & 07777) };
    }
    return files;
}

// Temporary files are found by their ".sorvanta-*" name anywhere below the folder; full paths are
// kept so callers can count and compare them.
juce::StringArray temporaryFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, ".sorvanta-*"))
        names.add (file.getFullPathName());
    return names;
}

// The parent folder is created first, so nested names such as "a/take.wav" work; the audio is
// two-channel 16-bit WAV of seconds times the fixture's rate in samples.
void writeDrums (const juce::File& file, double seconds)
{
    file.getParentDirectory().createDirectory();
    writeAudio (file, burstsWithBleed (2, (int) (seconds * rate)), "wav", 16);
}

int modeOf (const juce::File& file)
{
    struct stat status {};
    // Unlike snapshot, a failing stat stops the test here.
    REQUIRE (::stat (file.getFullPathName().toRawUTF8(), &status) == 0);
    return (int) (status.st_mode & 07777);
}
} // namespace

//==============================================================================
TEST_CASE ("The input is never overwritten, and no file is written twice", "[renderer][command]")
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* named;   // the file the error names
    };
    // Each case runs the rest of the test once, with a folder of its own.
    const auto c = GENERATE (as<Case> {},
        // take.wav's default output is take-sorvanta.wav, the first input.
        Case { "an output that is another input", { "take-sorvanta.wav", "take.wav" }, "take-sorvanta.wav" },
        Case { "two inputs of the same name into one folder", { "--out-dir", "gated", "a/take.wav", "b/take.wav" }, "take-sorvanta.wav" },
        Case { "the output is the input", { "take.wav", "-o", "take.wav" }, "take.wav" },
        Case { "the plot is the input", { "take.wav", "--plot", "take.wav" }, "take.wav" },
        Case { "the output is the side-chain", { "take.wav", "--sidechain", "key.wav", "-o", "key.wav" }, "key.wav" },
        Case { "the output is the side-chain through a link", { "take.wav", "--sidechain", "key.wav", "-o", "link.wav" }, "link.wav" });
    CAPTURE (c.name);

    const auto folder = test_support::freshTemporaryFolder ("render-command-collisions");
    // Every case gets all five inputs, so each refusal happens with the same files present.
    for (const auto* name : { "take.wav", "take-sorvanta.wav", "key.wav", "a/take.wav", "b/take.wav" })
        writeDrums (folder.getChildFile (name), 0.2);
    folder.getChildFile ("gated").createDirectory();
    // link.wav is a symbolic link to key.wav, so "-o link.wav" names the side-chain under another
    // path and must still be refused.
    REQUIRE (folder.getChildFile ("key.wav").createSymbolicLink (folder.getChildFile ("link.wav"), true));
    const auto before = snapshot (folder);

    const auto run = runRenderer (c.arguments, folder);

    // Exit status 2 marks these refusals before any rendering, apart from 1 for files that fail
    // during a render.
    CHECK (run.exitCode == 2);
    CHECK (run.errors.contains (c.named));
    // Bytes and permissions of every file are compared, so even a rewrite with identical content
    // would not hide a mode change or a new file.
    CHECK (snapshot (folder) == before);   // nothing rendered, nothing touched
}

TEST_CASE ("Names are read as UTF-8", "[renderer][command]")
{
    const auto folder = test_support::freshTemporaryFolder ("render-command-utf8");
    // Both names hold a non-ASCII character written as its UTF-8 bytes.
    const auto input = juce::String::fromUTF8 ("caf\xc3\xa9.wav");
    const auto output = juce::String::fromUTF8 ("sortie-\xc3\xa9.wav");
    writeDrums (folder.getChildFile (input), 0.2);

    const auto run = runRenderer ({ input.toStdString(), "-o", output.toStdString() }, folder);

    INFO (run.errors);
    CHECK (run.exitCode == 0);
    CHECK (folder.getChildFile (output).existsAsFile());
    // The captured output is decoded again explicitly as UTF-8 before the input name is looked
    // for.
    CHECK (juce::String::fromUTF8 (run.output.toRawUTF8()).contains (input));
    // Exactly the input and output remain: no temporary file and nothing else written.
    CHECK (fileNamesIn (folder) == juce::StringArray { input, output });

    // Latin-1 bytes are no UTF-8: read as UTF-8 they would name another file, so they are refused.
    const std::string latin1Input = "caf\xe9.wav";
    const auto plain = folder.getChildFile ("plain.wav");
    REQUIRE (folder.getChildFile (input).copyFileTo (plain));   // JUCE names files in UTF-8 only
    // The C rename takes the raw bytes, which is how a file with a non-UTF-8 name is made here.
    REQUIRE (::rename (plain.getFullPathName().toRawUTF8(), (folder.getFullPathName().toStdString() + "/" + latin1Input).c_str()) == 0);
    const auto before = snapshot (folder);

    // One run names a non-UTF-8 input; the other gives a valid input with a non-UTF-8 output name.
    for (const auto& arguments : { std::vector<std::string> { latin1Input, "-o", "out.wav" },
                                   std::vector<std::string> { input.toStdString(), "-o", "sortie-\xe9.wav" } })
    {
        const auto refused = runRenderer (arguments, folder);
        INFO (refused.errors);
        CHECK (refused.exitCode == 2);
        // Both errors must end with the same escaped byte and message, whichever argument carried
        // it.
        CHECK (refused.errors.contains ("\\xE9.wav\") is not UTF-8 text"));
        CHECK (snapshot (folder) == before);
    }
}

TEST_CASE ("Only regular files are read: a pipe is refused at once", "[renderer][command]")
{
    // The pipe is tried once as the main input and once as the side-chain.
    const auto asSidechain = GENERATE (false, true);
    CAPTURE (asSidechain);

    const auto folder = test_support::freshTemporaryFolder ("render-command-fifo");
    writeDrums (folder.getChildFile ("take.wav"), 0.2);
    // mkfifo makes a named pipe that no process writes to.
    REQUIRE (::mkfifo (folder.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600) == 0);

    RunOptions options;
    options.workingFolder = folder;
    options.timeoutSeconds = 30.0;   // opening the pipe for reading would wait for a writer for ever
    const auto run = runRenderer (asSidechain ? std::vector<std::string> { "take.wav", "--sidechain", "pipe.wav" }
                                              : std::vector<std::string> { "pipe.wav", "-o", "out.wav" },
                                  options);

    // Finishing before the timeout shows the renderer refused the pipe without blocking on it.
    CHECK_FALSE (run.timedOut);
    // A file that cannot be read exits with 1, not the 2 of a refused command line.
    CHECK (run.exitCode == 1);
    CHECK (run.errors.contains ("pipe.wav: is not a regular file"));
    CHECK (temporaryFilesIn (folder).isEmpty());
}

TEST_CASE ("An interrupted run leaves no partial file and keeps the old output", "[renderer][command]")
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<const char*> inputs, earlierOutputs;
        double seconds;
        std::vector<int> signals;   ///< sent at once, once every render writes its temporary files
    };
    // The single render writes audio and a plot, two temporary files; the batch renders three
    // inputs on three threads, one temporary file each.
    const std::vector<std::string> one { "long.wav", "-o", "out.wav", "--plot", "out.png" };
    const std::vector<std::string> batch { "--jobs", "3", "a.wav", "b.wav", "c.wav" };
    // GENERATE_COPY is used because the cases are built from the local vectors one and batch.
    const auto c = GENERATE_COPY (as<Case> {},
        Case { "SIGINT", one, { "long.wav" }, { "out.wav", "out.png" }, 60.0, { SIGINT } },
        Case { "SIGTERM", one, { "long.wav" }, { "out.wav", "out.png" }, 60.0, { SIGTERM } },
        Case { "a batch on three threads", batch, { "a.wav", "b.wav", "c.wav" }, { "b-sorvanta.wav" }, 30.0, { SIGINT } },
        // A second signal right after the first: the handler removes every thread's temporary
        // files itself (two kinds, as two of the same would merge into one).
        Case { "a batch, twice", batch, { "a.wav", "b.wav", "c.wav" }, { "b-sorvanta.wav" }, 30.0, { SIGINT, SIGTERM } });
    CAPTURE (c.name);

    const auto folder = test_support::freshTemporaryFolder ("render-command-interrupt");
    for (const auto* input : c.inputs)
        writeDrums (folder.getChildFile (input), c.seconds);
    // Earlier outputs hold plain text, so the snapshot shows whether an interrupted run replaced
    // them; in the batch only b has one.
    for (const auto* earlier : c.earlierOutputs)
        folder.getChildFile (earlier).replaceWithText ("an earlier render");
    const auto before = snapshot (folder);

    // As a user's Ctrl-C would be, while every render is writing (the audio, and the plot).
    const auto temporaryFiles = c.inputs.size() == 1 ? 2 : (int) c.inputs.size();
    auto sent = false;
    RunOptions options;
    options.workingFolder = folder;
    // Called from the polling loop: it does nothing until the exact count of temporary files
    // exists, then sends every signal back to back and never again; sent keeps the result of the
    // last kill.
    options.whileRunning = [&] (pid_t pid) {
        if (sent || temporaryFilesIn (folder).size() != temporaryFiles)
            return;
        for (auto signal : c.signals)
            sent = ::kill (pid, signal) == 0;
    };

    const auto run = runRenderer (c.arguments, options);

    // sent shows the renderer did reach the state with every temporary file present before it
    // ended.
    CHECK (sent);
    // Interruption exits with 130 whichever signal, or pair of signals, arrived.
    CHECK (run.exitCode == 130);
    // The "interrupted" message is only required when a single signal was sent.
    if (c.signals.size() == 1)
        CHECK (run.errors.contains ("interrupted"));
    CHECK (temporaryFilesIn (folder).isEmpty());
    CHECK (snapshot (folder) == before);
}

TEST_CASE ("A write that fails leaves the old output as it was and no temporary file", "[renderer][command]")
{
    const auto folder = test_support::freshTemporaryFolder ("render-command-full");
    // Three seconds of input make the output large enough that half of it is still a real write.
    writeDrums (folder.getChildFile ("take.wav"), 3.0);

    // The size a complete render has, learnt from one.
    const auto complete = runRenderer ({ "take.wav", "-o", "complete.wav" }, folder);
    REQUIRE (complete.exitCode == 0);
    // The size is in bytes, the unit the file size limit uses below.
    const auto completeSize = (rlim_t) folder.getChildFile ("complete.wav").getSize();
    // Removed so the snapshot holds only the input and the earlier out.wav.
    REQUIRE (folder.getChildFile ("complete.wav").deleteFile());

    folder.getChildFile ("out.wav").replaceWithText ("an earlier render");
    const auto before = snapshot (folder);

    // A file size limit makes writes fail as a full disk does: halfway, or only at the very end.
    const auto limit = GENERATE_COPY (completeSize / 2, completeSize - 1);
    CAPTURE (limit, completeSize);

    RunOptions options;
    options.workingFolder = folder;
    options.fileSizeLimit = limit;
    const auto run = runRenderer ({ "take.wav", "-o", "out.wav" }, options);

    // A failed write exits with 1.
    CHECK (run.exitCode == 1);
    CHECK (run.errors.contains ("out.wav: writing failed"));
    CHECK_FALSE (run.output.contains ("->"));   // no summary for a render that was not written
    CHECK (snapshot (folder) == before);
}

TEST_CASE ("A plot that cannot be written leaves no audio output either", "[renderer][command]")
{
    // Runs once with no out.wav and once with an earlier one.
    const auto hadOldOutput = GENERATE (false, true);
    CAPTURE (hadOldOutput);

    const auto folder = test_support::freshTemporaryFolder ("render-command-plot");
    writeDrums (folder.getChildFile ("take.wav"), 0.5);
    if (hadOldOutput)
        folder.getChildFile ("out.wav").replaceWithText ("an earlier render");
    const auto before = snapshot (folder);

    // No user, root included, can create files in a process folder of /proc.
    const auto run = runRenderer ({ "take.wav", "-o", "out.wav", "--plot", "/proc/self/plot.png" }, folder);

    CHECK (run.exitCode == 1);
    CHECK (run.errors.contains ("plot.png: cannot write into its folder"));
    // Without an earlier output, equality means out.wav must not exist afterwards either.
    CHECK (snapshot (folder) == before);
}

TEST_CASE ("A write-protected output is refused; a replaced one keeps its permissions", "[renderer][command]")
{
    struct Case
    {
        int mode;
        bool replaced;
    };
    // 0444 and 0400 lack the owner's write bit and are refused with 1; 0640 and 0600 have it and
    // are replaced with 0.
    const auto c = GENERATE (Case { 0444, false }, Case { 0400, false }, Case { 0640, true }, Case { 0600, true });
    CAPTURE (c.mode);

    const auto folder = test_support::freshTemporaryFolder ("render-command-protected");
    writeDrums (folder.getChildFile ("take.wav"), 0.2);
    const auto output = folder.getChildFile ("out.wav");
    output.replaceWithText ("an earlier render");
    REQUIRE (::chmod (output.getFullPathName().toRawUTF8(), (mode_t) c.mode) == 0);

    const auto run = runRenderer ({ "take.wav", "-o", "out.wav" }, folder);

    CHECK (run.exitCode == (c.replaced ? 0 : 1));
    // The old text survives exactly when the file was not replaced.
    CHECK ((output.loadFileAsString() == "an earlier render") != c.replaced);
    // A replaced file must end with the old file's mode, not whatever mode a new file would get.
    CHECK (modeOf (output) == c.mode);
    if (! c.replaced)
        CHECK (run.errors.contains ("out.wav: is write-protected"));
    CHECK (temporaryFilesIn (folder).isEmpty());
}

//==============================================================================
TEST_CASE ("Empty file names are errors, not a silent \"none\"", "[renderer][command]")
{
    // as<std::string> makes every value a std::string, so option + "=" below works for each.
    const auto option = GENERATE (as<std::string> {}, "--sidechain", "--preset", "-o", "--plot", "--out-dir", "--make-demo");
    CAPTURE (option);

    // Every option gets a separate empty argument; only long options also get the "--option=" form
    // with nothing after the sign.
    std::vector<juce::StringArray> forms { { "in.wav", option, "" } };
    if (juce::String (option).startsWith ("--"))
        forms.push_back ({ "in.wav", option + "=" });

    for (const auto& arguments : forms)
    {
        // These checks call parseCommandLine in-process and start no renderer.
        const auto parsed = parseCommandLine (arguments);
        INFO (arguments.joinIntoString (" | "));
        REQUIRE_FALSE (parsed.ok());
        CHECK (parsed.error.contains ("needs a file name"));
    }

    // An empty input name on its own is refused as well.
    CHECK_FALSE (parseCommandLine ({ "" }).ok());
}

TEST_CASE ("A tempo may carry its unit", "[renderer][command]")
{
    // The unit may follow with or without a space and in any case, and spaces around the number
    // are accepted.
    for (const auto* text : { "120 bpm", "120bpm", "120 BPM", " 120 " })
    {
        const auto parsed = parseCommandLine ({ "in.wav", "--tempo", text });
        INFO (text);
        REQUIRE (parsed.ok());
        CHECK (parsed.options.tempo == 120.0);
    }

    // A unit other than bpm is refused.
    CHECK_FALSE (parseCommandLine ({ "in.wav", "--tempo", "120 ms" }).ok());
}

TEST_CASE ("An output name as long as the file system allows still renders", "[renderer][command]")
{
    // The temporary name must not grow with the target's: 255 bytes is the limit of a name.
    const auto folder = test_support::freshTemporaryFolder ("render-command-long-name");
    // runJob renders in-process, without the command line.
    RenderJobSettings settings;
    settings.input = folder.getChildFile ("take.wav");
    // 251 characters plus ".wav" make 255 bytes, the longest name allowed, so any temporary name
    // built by adding to it would be too long.
    settings.output = folder.getChildFile (juce::String::repeatedString ("n", 251) + ".wav");
    writeDrums (settings.input, 0.2);

    const auto result = runJob (settings);
    INFO (result.error);
    CHECK (result.outcome == RenderJob::Outcome::finished);
    CHECK (settings.output.existsAsFile());
}

//==============================================================================
namespace
{
/** The names of the inputs of a summary ("in.wav -> out.wav" lines), in the order printed. */
juce::StringArray summarisedInputs (const juce::String& output)
{
    // Keeps the text before the first " -> " of each line and skips lines without it.
    juce::StringArray inputs;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.contains (" -> "))
            inputs.add (line.upToFirstOccurrenceOf (" -> ", false, false));
    return inputs;
}
} // namespace

TEST_CASE ("Files rendered side by side are the files rendered one by one, reported in input order", "[renderer][command][batch]")
{
    const auto folder = test_support::freshTemporaryFolder ("render-command-batch");
    // The first input is the longest, so with several threads the others finish before it.
    const juce::StringArray inputs { "long.wav", "mono.wav", "kick.flac", "snare.aiff", "hat.wav", "tom.wav" };
    // Formats, bit depths and channel counts differ between inputs, so both runs go through every
    // reader.
    writeAudio (folder.getChildFile ("long.wav"), burstsWithBleed (2, (int) (4.0 * rate), 1), "wav", 24);
    writeAudio (folder.getChildFile ("mono.wav"), burstsWithBleed (1, (int) (0.4 * rate), 2), "wav", 16);
    writeAudio (folder.getChildFile ("kick.flac"), burstsWithBleed (2, (int) (0.5 * rate), 3), "flac", 24);
    writeAudio (folder.getChildFile ("snare.aiff"), burstsWithBleed (2, (int) (0.3 * rate), 4), "aiff", 16);
    writeAudio (folder.getChildFile ("hat.wav"), burstsWithBleed (2, (int) (0.2 * rate), 5), "wav", 32);
    writeAudio (folder.getChildFile ("tom.wav"), burstsWithBleed (1, (int) (0.6 * rate), 6), "wav", 24);
    // Shorter than some inputs and longer than others: each file gets its own warning.
    writeAudio (folder.getChildFile ("key.wav"), burstsWithBleed (1, (int) (0.45 * rate), 7), "wav", 16);
    // The factory preset comes from the folder the build defines.
    const auto preset = juce::File (SORVANTA_FACTORY_PRESET_FOLDER).getChildFile ("Side-chain Keyed.ovb").getFullPathName().toStdString();

    // Both runs use identical arguments apart from the job count and output folder; the --set
    // values come after the preset.
    const auto renderInto = [&] (const char* jobs, const char* outputFolder) {
        folder.getChildFile (outputFolder).createDirectory();
        std::vector<std::string> arguments { "--jobs", jobs, "--out-dir", outputFolder, "--preset", preset, "--sidechain", "key.wav",
                                             "--set", "threshold=-30", "--set", "hold=20 ms" };
        for (const auto& input : inputs)
            arguments.push_back (input.toStdString());
        return runRenderer (arguments, folder);
    };

    // The single-threaded run is the reference the four-threaded run is compared with.
    const auto oneByOne = renderInto ("1", "one");
    const auto sideBySide = renderInto ("4", "four");

    INFO (oneByOne.errors << sideBySide.errors);
    REQUIRE (oneByOne.exitCode == 0);
    REQUIRE (sideBySide.exitCode == 0);

    // Whole summaries and warnings, in the order of the inputs, as one thread prints them.
    CHECK (summarisedInputs (sideBySide.output) == inputs);
    // Apart from the output folder in the paths, both runs print the same text.
    CHECK (sideBySide.output == oneByOne.output.replace ("one/", "four/"));
    // long.wav lasts 4.0 s and key.wav 0.45 s, so its warning reads 3.55 s shorter.
    CHECK (oneByOne.errors.contains ("warning: side-chain key.wav is 3.55 s shorter"));
    CHECK (sideBySide.errors == oneByOne.errors);

    const auto one = snapshot (folder.getChildFile ("one"));
    const auto four = snapshot (folder.getChildFile ("four"));
    // Six outputs, one for each input.
    CHECK (one.size() == (size_t) inputs.size());
    CHECK (four == one);   // byte for byte: every file had a processor of its own
}

TEST_CASE ("A file that fails in a batch leaves the others' outputs and sets the exit status", "[renderer][command][batch]")
{
    const auto folder = test_support::freshTemporaryFolder ("render-command-batch-failure");
    for (const auto* name : { "a.wav", "c.wav", "d.wav" })
        writeDrums (folder.getChildFile (name), 0.3);
    // b.wav holds text, not audio, so its render fails while the others go on.
    folder.getChildFile ("b.wav").replaceWithText ("not audio at all");
    folder.getChildFile ("gated").createDirectory();

    const auto run = runRenderer ({ "--jobs", "3", "--out-dir", "gated", "a.wav", "b.wav", "c.wav", "d.wav" }, folder);

    // One failed file is enough for exit status 1, although three renders succeeded.
    CHECK (run.exitCode == 1);
    CHECK (run.errors.contains ("b.wav: "));
    // The failed file is missing from the summary, and the others keep input order.
    CHECK (summarisedInputs (run.output) == juce::StringArray { "a.wav", "c.wav", "d.wav" });
    CHECK (fileNamesIn (folder.getChildFile ("gated")) == juce::StringArray { "a-sorvanta.wav", "c-sorvanta.wav", "d-sorvanta.wav" });
}

TEST_CASE ("The progress bar appears for long work, redraws on change and erases itself for other text", "[renderer][batch]")
{
    juce::String terminal;
    // The bar writes only through the callback; true lets it draw, while the quiet bar below
    // writes nothing.
    ProgressBar bar ([&] (const juce::String& text) { terminal += text; }, true);

    // The third argument is the seconds elapsed; below minimumSeconds nothing is drawn.
    bar.update ("2/4 files", 0.5, ProgressBar::minimumSeconds - 1.0);
    CHECK (terminal.isEmpty());   // too short to wait for

    // At minimumSeconds the line is drawn after a carriage return.
    bar.update ("2/4 files", 0.5, ProgressBar::minimumSeconds);
    const auto half = ProgressBar::line ("2/4 files", 0.5);
    CHECK (terminal == "\r" + half);

    bar.update ("2/4 files", 0.501, 60.0);
    CHECK (terminal == "\r" + half);   // the same text is not drawn again

    terminal.clear();
    // Clearing overwrites the last line with spaces between two carriage returns, leaving the
    // cursor at the start of an empty line.
    bar.clear();
    CHECK (terminal == "\r" + juce::String::repeatedString (" ", half.length()) + "\r");

    terminal.clear();
    bar.update ("3/4 files", 0.75, 1.0);   // shown once, shown until the end
    CHECK (terminal == "\r" + ProgressBar::line ("3/4 files", 0.75));

    // A shorter line overwrites what the longer one left.
    terminal.clear();
    bar.update ("x", 0.75, 1.0);
    const auto shorter = ProgressBar::line ("x", 0.75);
    // The shorter line is padded with spaces to the length of the one before it, with no closing
    // carriage return.
    CHECK (terminal == "\r" + shorter + juce::String::repeatedString (" ", ProgressBar::line ("3/4 files", 0.75).length() - shorter.length()));

    ProgressBar quiet ([&] (const juce::String& text) { terminal += text; }, false);
    terminal.clear();
    // Even after 60 s a quiet bar writes nothing for update or clear.
    quiet.update ("a.wav", 0.5, 60.0);
    quiet.clear();
    CHECK (terminal.isEmpty());
}
