/*
 * Times the CPU cost of hosted plug-ins on one synthesized drum signal with a side-chain and
 * prints a comparison table. After the options are parsed, our plug-in is loaded as LV2 (and as
 * VST3 when asked) twice per format, once at defaults and once with everythingOn applied; each
 * extra plug-in is loaded at defaults, and once more when text settings are given. Every instance
 * becomes a BenchRow after a plug-in-free baseline, so rows[1] is always our LV2 at defaults and
 * serves as the reference. Rows get one check pass, then the timed runs, then the printout, then
 * release.
 */
#include "BenchOptions.h"
#include "BenchRow.h"
#include "BenchSignal.h"
#include "PluginLoading.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

using namespace host_bench;

namespace
{
// Shared by loading, preparing, the signal and the nanoseconds-per-frame figure, so all of them
// agree on the rate.
constexpr double sampleRate = 48000.0;
// The signal length is cut down to a whole number of these blocks: 10.001 s gives 480048 samples,
// which becomes 3750 blocks of 128, or 480000 samples.
constexpr int blockSize = 128;

/** One parameter of sorvanta by its ID (how LV2 reports it) and its name (VST3 reports numbers). */
struct OurSetting
{
    // Looked up first; only when no parameter matches it is the name tried.
    const char* id;
    const char* name;
    // Handed to setValueNotifyingHost and then compared with what the host reports back, within
    // 1e-4.
    float normalised;
};

// Every range set here is linear, so the normalised value is the share of the range:
// 0.5 of 0..100 % is 50 %, 1 of the modes soft, medium, heavy is heavy, 0.5 of off, auto, clip is auto.
const OurSetting everythingOn[] {
    { "spike", "Input Spike", 0.5f },
    { "transientsOn", "Macro Dynamics on", 1.0f },
    { "punch", "Dynamics Punch Amount", 0.5f },
    { "fat", "Dynamics Fat Amount", 0.5f },
    { "debleed", "Macro Debleed on", 1.0f },
    { "lpFreq", "Debleed LP Amount", 0.5f },
    { "lpAmount", "Debleed LP Mode", 1.0f },
    { "hpFreq", "Debleed HP Amount", 0.5f },
    { "hpAmount", "Debleed HP Mode", 1.0f },
    { "outputClipType", "Transients Clip Type", 0.5f },
    { "sidechainToggle", "Macro Side-chain on", 1.0f },
};

// Exit status 1 marks a run that failed while loading or setting up; main returns 2 for bad
// options instead.
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "sorvanta_host_bench: " << message << std::endl;
    std::exit (1);
}

// Every instance is loaded and prepared at the same rate and block size, and a plug-in that cannot
// be loaded ends the program with its format, identifier and the loader's message.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared (PluginLoader& loader, const PluginSource& source)
{
    juce::String error;
    auto plugin = loader.load (source, sampleRate, blockSize, error);
    if (plugin == nullptr)
        fail (juce::String (formatName (source.format)) + " " + source.identifier + ": " + error);

    // Side-chain buses are often off until the host asks for them.
    plugin->enableAllBuses();
    // Called after the buses are enabled, so the plug-in is prepared for the layout it will be
    // fed.
    plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

/** Sets our parameters through the host and reads them back, so a setting that did not arrive is an error. */
juce::String applyOurSettings (juce::AudioPluginInstance& plugin)
{
    // Collects "id=text" pairs that end up under "settings as the hosts read them back".
    juce::StringArray readBack;
    for (const auto& setting : everythingOn)
    {
        // When the ID lookup misses, the name is tried; the run stops only when both miss.
        auto* parameter = findParameter (plugin, setting.id);
        if (parameter == nullptr)
            parameter = findParameter (plugin, setting.name);
        if (parameter == nullptr)
            fail (juce::String ("sorvanta has no parameter ") + setting.id);

        parameter->setValueNotifyingHost (setting.normalised);
        // A value the host clamps, snaps to a step or ignores reads back differently and stops the
        // run, so no row is timed with settings it did not get.
        if (std::abs (parameter->getValue() - setting.normalised) > 1.0e-4f)
            fail (juce::String ("the host did not take the value of ") + setting.id);

        readBack.add (juce::String (setting.id) + "=" + parameter->getCurrentValueAsText());
    }
    return readBack.joinIntoString (" ");
}

// For extra plug-ins the user gives each value as text, turned into a normalised value by the
// parameter's own getValueForText; nothing is compared afterwards, and the text the host reads
// back is recorded so the user can see what was actually taken.
juce::String applyTextSettings (juce::AudioPluginInstance& plugin, const ExtraPlugin& extra)
{
    juce::StringArray readBack;
    for (const auto& [id, text] : extra.settings)
    {
        auto* parameter = findParameter (plugin, id);
        if (parameter == nullptr)
            fail (plugin.getName() + " has no parameter " + id.quoted() + " (see --list-parameters)");

        parameter->setValueNotifyingHost (parameter->getValueForText (text));
        readBack.add (id + "=" + parameter->getCurrentValueAsText());
    }
    return readBack.joinIntoString (" ");
}

// Printed for each defaults row when --list-parameters is given, so the user can find the IDs that
// text settings need.
void listParameters (const juce::String& title, juce::AudioPluginInstance& plugin)
{
    std::cout << title << ": " << plugin.getName() << "\n";
    for (auto* parameter : plugin.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        // Hosted parameters show their ID; any other falls back to its index.
        std::cout << "  " << (hosted != nullptr ? hosted->getParameterID() : juce::String (parameter->getParameterIndex()))
                  << "  \"" << parameter->getName (1024) << "\"  " << parameter->getCurrentValueAsText() << "\n";
    }
    std::cout << std::endl;
}

// Peak is the largest magnitude on any channel, while RMS is the power mean over channels:
// channels at 0.5 and 0 RMS give sqrt((0.25 + 0) / 2) = 0.354, about -9.0 dBFS.
juce::String levels (const juce::AudioBuffer<float>& buffer)
{
    const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());
    double sumOfSquares = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        sumOfSquares += std::pow (buffer.getRMSLevel (ch, 0, buffer.getNumSamples()), 2.0);
    const auto rms = std::sqrt (sumOfSquares / buffer.getNumChannels());

    return "peak " + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS, RMS "
           + juce::String (juce::Decibels::gainToDecibels (rms), 1) + " dBFS";
}

void printTable (const std::vector<std::unique_ptr<BenchRow>>& rows, const BenchRow& reference, const BenchOptions& options,
                 const BenchSignal& signal)
{
    std::printf ("%.1f s of stereo drums with a stereo side-chain, %.0f Hz, block %d, median of %d run%s\n",
                 options.seconds, sampleRate, blockSize, options.runs, options.runs == 1 ? "" : "s");
    std::printf ("drums %s; side-chain %s\n", levels (signal.main).toRawUTF8(), levels (signal.sidechain).toRawUTF8());
    std::printf ("CPU: thread CPU time per second of audio; ratio: to %s %s at %s; spread: (slowest - fastest) / median;\n"
                 "out RMS: level of the main output; in/out: channels fed (main+side-chain) and read\n\n",
                 reference.label.plugin.toRawUTF8(), reference.label.format.toRawUTF8(), reference.label.setting.toRawUTF8());

    // Columns are at least this wide and grow to the longest plug-in name and setting label.
    int pluginWidth = 9, settingWidth = 7;
    for (const auto& row : rows)
    {
        pluginWidth = juce::jmax (pluginWidth, row->label.plugin.length());
        settingWidth = juce::jmax (settingWidth, row->label.setting.length());
    }

    std::printf ("%-*s  %-6s  %-*s  %10s  %8s  %7s  %9s  %s\n", pluginWidth, "plug-in", "format", settingWidth, "setting",
                 "CPU ms/s", "ratio", "spread", "out RMS", "in/out");

    const auto referenceSeconds = reference.medianCpuSeconds();
    for (const auto& row : rows)
    {
        // CPU seconds per second of audio, printed times 1000 as ms/s: 0.05 s of CPU over 10 s of
        // audio prints 5.000.
        const auto perSecond = row->medianCpuSeconds() / options.seconds;
        // A reference with no measured time gives a ratio of 0 rather than a division by zero.
        const auto ratio = referenceSeconds > 0.0 ? row->medianCpuSeconds() / referenceSeconds : 0.0;
        // A non-finite output shows as NaN/inf instead of a meaningless level.
        const auto level = ! row->outputFinite() ? juce::String ("NaN/inf")
                                                 : juce::String (row->outputRmsDb(), 1) + " dB";

        std::printf ("%-*s  %-6s  %-*s  %10.3f  %7.3fx  %6.1f%%  %9s  %s\n", pluginWidth, row->label.plugin.toRawUTF8(),
                     row->label.format.toRawUTF8(), settingWidth, row->label.setting.toRawUTF8(), perSecond * 1000.0,
                     ratio, row->spread() * 100.0, level.toRawUTF8(), row->channelLayout().toRawUTF8());
    }
}

/** Each of our rows against the first other plug-in at its defaults, the yardstick we hold ourselves to,
    with the cost per stereo frame. */
void printYardstickRatios (const std::vector<std::unique_ptr<BenchRow>>& rows, const juce::String& ourName, double seconds)
{
    // The baseline has no plug-in and our rows carry ourName, so this picks the first other
    // plug-in row at defaults.
    const auto yardstick = std::find_if (rows.begin(), rows.end(), [&] (const auto& row)
                                         { return row->plugin() != nullptr && row->label.plugin != ourName && row->label.setting == "defaults"; });
    // Without such a row, or with a zero time for it, nothing is printed.
    if (yardstick == rows.end() || (*yardstick)->medianCpuSeconds() <= 0.0)
        return;

    // 0.48 s of CPU over 10 s at 48000 Hz is 0.48 / 480000 frames, so 1000 ns per frame.
    const auto nanosecondsPerFrame = [seconds] (const BenchRow& row) { return row.medianCpuSeconds() / (seconds * sampleRate) * 1.0e9; };
    const auto& reference = **yardstick;

    std::printf ("\nagainst %s %s at its defaults (%.1f ns per stereo frame):\n", reference.label.plugin.toRawUTF8(),
                 reference.label.format.toRawUTF8(), nanosecondsPerFrame (reference));
    // Both formats and both settings of ours are listed, matched by the plug-in name alone.
    for (const auto& row : rows)
        if (row->label.plugin == ourName)
            std::printf ("  %-6s %-14s %7.2fx  %7.1f ns per stereo frame\n", row->label.format.toRawUTF8(), row->label.setting.toRawUTF8(),
                         row->medianCpuSeconds() / reference.medianCpuSeconds(), nanosecondsPerFrame (*row));
}
} // namespace

// Returns 2 for bad options, 0 after --help or --list-parameters, and exits with 1 through fail.
int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto parsed = parseOptions (arguments, error);
    if (! parsed)
    {
        std::cerr << "sorvanta_host_bench: " << error << " (--help lists the options)" << std::endl;
        return 2;
    }
    const auto& options = *parsed;
    if (options.help)
    {
        std::cout << usageText();
        return 0;
    }

    // Hosted plug-ins expect a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    auto lv2Folders = options.lv2Folders;
    // The folder holding our LV2 bundle goes in front of the user's folders, so our build is
    // searched without being named.
    lv2Folders.insert (0, juce::File (SORVANTA_LV2_BUNDLE).getParentDirectory().getFullPathName());
    PluginLoader loader (lv2Folders);

    const PluginSource ourLv2 { PluginFormat::lv2, SORVANTA_LV2_URI };
    const PluginSource ourVst3 { PluginFormat::vst3, SORVANTA_VST3_BUNDLE };

    // Row 0 is always the baseline and row 1 always our LV2 at defaults, because the LV2 source
    // comes first below; printTable and printYardstickRatios rely on rows[1].
    std::vector<std::unique_ptr<BenchRow>> rows;
    juce::StringArray settingNotes;

    // No plug-in, so every check for plugin() skips this row.
    rows.push_back (std::make_unique<BenchRow> (RowLabel { "baseline: copy + gain", "-", "-" }, nullptr, blockSize));

    for (const auto& source : options.ourVst3 ? std::vector<PluginSource> { ourLv2, ourVst3 } : std::vector<PluginSource> { ourLv2 })
    {
        auto defaults = loadPrepared (loader, source);
        // A separate instance, so the defaults row keeps untouched parameters.
        auto everything = loadPrepared (loader, source);
        const auto readBack = applyOurSettings (*everything);
        settingNotes.add (juce::String (formatName (source.format)) + " everything on: " + readBack);

        // Read before defaults is moved into its row.
        const auto name = defaults->getName();
        rows.push_back (std::make_unique<BenchRow> (RowLabel { name, formatName (source.format), "defaults" }, std::move (defaults), blockSize));
        rows.push_back (std::make_unique<BenchRow> (RowLabel { name, formatName (source.format), "everything on" }, std::move (everything), blockSize));
    }

    for (const auto& extra : options.extras)
    {
        auto defaults = loadPrepared (loader, extra.source);
        const auto name = defaults->getName();
        rows.push_back (std::make_unique<BenchRow> (RowLabel { name, formatName (extra.source.format), "defaults" }, std::move (defaults), blockSize));

        // The custom row exists only when settings were given for this plug-in.
        if (! extra.settings.empty())
        {
            auto custom = loadPrepared (loader, extra.source);
            const auto readBack = applyTextSettings (*custom, extra);
            settingNotes.add (name + " " + formatName (extra.source.format) + " custom: " + readBack);
            rows.push_back (std::make_unique<BenchRow> (RowLabel { name, formatName (extra.source.format), "custom" }, std::move (custom), blockSize));
        }
    }

    // Listing exits before any audio is made or timed.
    if (options.listParameters)
    {
        for (const auto& row : rows)
            if (row->plugin() != nullptr && row->label.setting == "defaults")
                listParameters (row->label.format, *row->plugin());
        return 0;
    }

    const auto numSamples = (int) (options.seconds * sampleRate) / blockSize * blockSize;
    const auto signal = makeBenchSignal (sampleRate, numSamples);

    for (auto& row : rows)
        row->checkPass (signal);

    // Runs go round the rows so slow drifts of the machine spread over all of them alike.
    for (int run = 0; run < options.runs; ++run)
        for (auto& row : rows)
            row->timedPass (signal);

    // rows[1], our LV2 at defaults, is what every ratio in the table is taken against.
    printTable (rows, *rows[1], options, signal);
    printYardstickRatios (rows, rows[1]->label.plugin, options.seconds);

    std::printf ("\nsettings as the hosts read them back:\n");
    for (const auto& note : settingNotes)
        std::printf ("  %s\n", note.toRawUTF8());

    // Pairs with prepareToPlay in loadPrepared; the baseline row is skipped.
    for (const auto& row : rows)
        if (row->plugin() != nullptr)
            row->plugin()->releaseResources();

    return 0;
}
