/*
 * Turns the program's arguments into CommandLineOptions or an error text. The argv overload
 * refuses any argument that is not valid UTF-8 and converts the rest. The StringArray overload
 * then walks them with an OptionReader, which holds the current index and the first error. Each
 * option sets one field, taking its value either after "=" on a long option or from the next
 * argument. Once the walk ends with no error, checkOptions refuses combinations of options that
 * cannot work together. helpText and formatNames give the usage text and the names --format
 * accepts.
 */
#include "render/CommandLine.h"

#include "render/NumberText.h"

#include "core/Utf8Text.h"

#include <cmath>

namespace ombrel::render
{
// Lower case, because --format lower-cases the typed name before looking it up here; the array is
// built once, on the first call.
const juce::StringArray& formatNames()
{
    static const juce::StringArray names { "wav", "aiff", "flac", "ogg" };
    return names;
}

juce::String helpText()
{
    // A raw string literal, so the quotes and the backslash in the example need no escaping.
    return R"(usage: sorvanta-render [options] INPUT...
       sorvanta-render --make-demo DIR

Renders audio files offline through the sorvanta drum gate and prints a summary for each.
Inputs: WAV, AIFF, FLAC or Ogg Vorbis files, mono or stereo. An input is never overwritten;
each output is written to a temporary file next to it and renamed when complete, so an
interrupted run leaves no partial file, and a failed one leaves the files it would have
replaced as they were. A write-protected file is never replaced.

Output
  -o, --output FILE      output file (one input only); default: INPUT-sorvanta.EXT next to INPUT;
                         its extension, if it has one, must name the format
      --out-dir DIR      put the outputs, named INPUT-sorvanta.EXT, into DIR
      --format NAME      wav, aiff, flac or ogg; default: the output name's extension if it
                         names one of these, else the input's format
      --bits N           8, 16, 24 or 32 (32 is floating point in WAV); default: the input's,
                         or the nearest the output format can write
      --keep-latency     keep the 10 ms processing latency: the output starts 10 ms late and is
                         10 ms longer; by default it is removed and the output lines up with
                         the input sample for sample
      --plot FILE.png    draw input, output and the gate's gain over time (one input only)

Settings (applied in this order: preset, side-chain switch, --set)
  -p, --preset FILE.ovb  load a sorvanta preset; one that cannot be read whole and exactly is
                         an error naming its line
  -s, --sidechain FILE   key the gate from this file (same sample rate as the input, mono or
                         stereo; silence after its end, extra length ignored); switches
                         sidechainToggle On unless --set says otherwise
      --set ID=VALUE     set a parameter by its ID, VALUE in the parameter's own text:
                         numbers with or without their unit ("-30", "-30 db", "120 ms",
                         "1.2 khz"), On/Off for switches, "off"/"auto"/"clip" for
                         outputClipType, "soft"/"medium"/"heavy" for lpAmount and hpAmount,
                         a division for releaseSync ("1 bar", "1/4", "1/8 d", "1/16 t" ...,
                         or its index 0 to 18), a filter type name for filterType0-5;
                         repeatable
      --tempo BPM        host tempo for the synced release, "96" or "96 bpm" (default 120)

Other
  -j, --jobs N           render up to N files at once, each on a core of its own (1 to 256);
                         default: one per core. Summaries follow in input order
  -q, --quiet            no progress bar
      --make-demo DIR    write the demo tracks demo-drums.wav and demo-sidechain.wav into DIR
  -h, --help             this text

Exit status: 0 when every file rendered, 1 when any failed, 2 for a bad command line,
130 when interrupted (files rendered in full before that are kept).

Example:
  sorvanta-render --preset "Kick Tight.ovb" --set threshold=-30 --set releaseSync="1/8 d" \
                  --set syncSwitch=On --tempo 96 --plot kick.png kick.wav -o kick-gated.wav
)";
}

namespace
{
    // index is shared with the parse loop: valueOf steps it onto a separate value, and the loop's
    // increment then moves past that value. A non-empty error ends the loop at its next test.
    struct OptionReader
    {
        const juce::StringArray& arguments;
        int index = 0;
        juce::String error;

        /** The value of an option given as "--name VALUE" or "--name=VALUE". */
        std::optional<juce::String> valueOf (const juce::String& name, const std::optional<juce::String>& attached)
        {
            // An attached value is used as given, even an empty one from "--name="; takesFileName
            // then refuses it.
            if (attached)
                return attached;

            // Example: "--tempo" as the last argument gives index + 1 == size, so the error is set
            // and the target stays unchanged.
            if (index + 1 >= arguments.size())
            {
                error = name + " needs a value";
                return std::nullopt;
            }

            return arguments[++index];
        }
    };

    // Comparisons are exact: a short option with a joined value such as "-j4" matches nothing and
    // ends up as an unknown option.
    bool isOneOf (const juce::String& option, std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            if (option == name)
                return true;
        return false;
    }

    juce::String checkOptions (const CommandLineOptions& options)
    {
        // Help takes precedence over every other check; demo mode comes next and must have no
        // inputs; an empty result means the options are accepted.
        if (options.showHelp)
            return {};

        if (options.demoFolder.isNotEmpty())
            return options.inputs.isEmpty() ? juce::String() : "--make-demo takes no input files";

        if (options.inputs.isEmpty())
            return "no input file (see --help)";

        if (options.inputs.size() > 1 && options.output.isNotEmpty())
            return "-o names one output; with several inputs use --out-dir";

        if (options.inputs.size() > 1 && options.plot.isNotEmpty())
            return "--plot draws one render; give one input";

        if (options.output.isNotEmpty() && options.outputFolder.isNotEmpty())
            return "use either -o or --out-dir";

        return {};
    }

    /** The text with every byte outside printable ASCII as \xNN, to show a name that is not UTF-8. */
    juce::String withBytesEscaped (const char* text)
    {
        juce::String shown;
        // Bytes 0x20 to 0x7E are shown as they are, and any other byte as \x with two upper-case
        // hex digits; byte 0xE9 shows as \xE9.
        for (const auto* byte = reinterpret_cast<const unsigned char*> (text); *byte != 0; ++byte)
            shown += *byte >= 0x20 && *byte < 0x7f ? juce::String::charToString ((juce::juce_wchar) *byte)
                                                   : "\\x" + juce::String::toHexString ((int) *byte).toUpperCase().paddedLeft ('0', 2);
        return shown;
    }
} // namespace

ParsedCommandLine parseCommandLine (int argc, const char* const* argv)
{
    // The system hands over bytes; names like café.wav are UTF-8, not Latin-1. A name in another
    // encoding cannot be told apart from a different name, so it is refused rather than guessed.
    juce::StringArray arguments;
    // Counting starts at 1 to skip the program's own name, and the argument number in the error
    // counts on the same basis.
    for (int i = 1; i < argc; ++i)
    {
        if (! utf8::isValid (argv[i]))
        {
            ParsedCommandLine parsed;
            parsed.error = "argument " + juce::String (i) + " (\"" + withBytesEscaped (argv[i]) + "\") is not UTF-8 text; "
                           "rename the file in UTF-8";
            return parsed;
        }
        arguments.add (juce::String::fromUTF8 (argv[i]));
    }
    return parseCommandLine (arguments);
}

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine parsed;
    auto& options = parsed.options;
    OptionReader reader { arguments, 0, {} };
    bool optionsEnded = false;

    // The loop ends at the first error, so it reports the earliest bad argument.
    for (; reader.index < arguments.size() && reader.error.isEmpty(); ++reader.index)
    {
        const auto argument = arguments[reader.index];

        // Text without a leading "-" is an input, as is a lone "-" and every argument after "--".
        // An empty one sets the error and is still added; the loop then ends.
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            if (argument.isEmpty())
                reader.error = "an input file name is empty";
            options.inputs.add (argument);
            continue;
        }

        // Past "--", a file whose name starts with "-" can be given as an input.
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        auto option = argument;
        std::optional<juce::String> attached;
        // Only long options split at "=", and at the first one: "--set=a=b" gives option "--set"
        // and value "a=b".
        if (argument.startsWith ("--") && argument.containsChar ('='))
        {
            option = argument.upToFirstOccurrenceOf ("=", false, false);
            attached = argument.fromFirstOccurrenceOf ("=", false, false);
        }

        // When no value is found the target keeps its previous content and reader.error says why.
        const auto takesValue = [&] (auto& target) {
            if (auto value = reader.valueOf (option, attached))
                target = *value;
        };
        // An empty name would silently mean "none": a variable that expanded to nothing.
        const auto takesFileName = [&] (juce::String& target) {
            takesValue (target);
            if (reader.error.isEmpty() && target.isEmpty())
                reader.error = option + " needs a file name, not an empty text";
        };
        const auto flag = [&] (bool& target) {
            // The flag is still set, but the error ends the parse.
            if (attached)
                reader.error = option + " takes no value";
            target = true;
        };

        if (isOneOf (option, { "-h", "--help" }))
            flag (options.showHelp);
        else if (isOneOf (option, { "-q", "--quiet" }))
            flag (options.quiet);
        else if (option == "--keep-latency")
            flag (options.keepLatency);
        else if (isOneOf (option, { "-o", "--output" }))
            takesFileName (options.output);
        else if (option == "--out-dir")
            takesFileName (options.outputFolder);
        else if (isOneOf (option, { "-s", "--sidechain" }))
            takesFileName (options.sidechain);
        else if (isOneOf (option, { "-p", "--preset" }))
            takesFileName (options.preset);
        else if (option == "--plot")
            takesFileName (options.plot);
        else if (option == "--make-demo")
            takesFileName (options.demoFolder);
        else if (option == "--format")
        {
            juce::String name;
            takesValue (name);
            // Both the check and the stored field use the lower-cased text, so "FLAC" is accepted
            // and kept as "flac".
            if (reader.error.isEmpty() && ! formatNames().contains (name.toLowerCase()))
                reader.error = "--format: unknown format \"" + name + "\" (wav, aiff, flac or ogg)";
            options.format = name.toLowerCase();
        }
        else if (option == "--bits")
        {
            juce::String text;
            takesValue (text);
            // The parsed value must equal 8, 16, 24 or 32 exactly, so "20" and "24.5" are refused.
            const auto bits = readNumber (text);
            if (reader.error.isEmpty() && (! bits || ! juce::Array<double> { 8, 16, 24, 32 }.contains (*bits)))
                reader.error = "--bits: \"" + text + "\" is not 8, 16, 24 or 32";
            else if (bits)
                options.bitDepth = static_cast<int> (*bits);
        }
        else if (option == "--tempo")
        {
            juce::String text;
            takesValue (text);
            const auto number = readLeadingNumber (text);
            // The number may be followed only by nothing or by "bpm" in any case, and 1 and 999
            // are both allowed.
            const auto bpm = number && (number->rest.isEmpty() || number->rest.equalsIgnoreCase ("bpm")) ? std::optional<double> (number->value) : std::nullopt;
            if (reader.error.isEmpty() && (! bpm || *bpm < 1.0 || *bpm > 999.0))
                reader.error = "--tempo: \"" + text + "\" is not a tempo from 1 to 999 bpm";
            else if (bpm)
                options.tempo = *bpm;
        }
        else if (isOneOf (option, { "-j", "--jobs" }))
        {
            juce::String text;
            takesValue (text);
            const auto count = readNumber (text);
            // The floor test refuses fractions such as 2.5; both bounds are inclusive.
            if (reader.error.isEmpty() && (! count || *count != std::floor (*count) || *count < 1.0 || *count > maximumJobs))
                reader.error = option + ": \"" + text + "\" is not a whole number of files from 1 to " + juce::String (maximumJobs);
            else if (count)
                options.jobs = static_cast<int> (*count);
        }
        else if (option == "--set")
        {
            juce::String text;
            takesValue (text);
            // Leaving at once skips the loop's increment; the reported error is the same either
            // way.
            if (reader.error.isNotEmpty())
                break;

            // The split is at the first "=", so "a=b=c" gives ID "a" and value "b=c"; both sides
            // are trimmed, and "=5" is refused for its empty ID.
            const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! text.containsChar ('=') || id.isEmpty())
                reader.error = "--set: \"" + text + "\" is not ID=VALUE";
            else
                options.assignments.push_back ({ id, text.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else
        {
            // The option is reported as typed, without any attached value.
            reader.error = "unknown option " + option + " (see --help)";
        }
    }

    // checkOptions runs only when parsing found no error, so each run reports at most one message.
    parsed.error = reader.error.isNotEmpty() ? reader.error : checkOptions (options);
    return parsed;
}
} // namespace ombrel::render
