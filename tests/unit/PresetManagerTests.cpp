/*
 * Catch2 tests for the sorvanta preset manager: listing and sorting preset files under a folder,
 * stepping through them, loading text presets (header, stated count, then ID/value pairs),
 * rejecting or refusing damaged files, and saving byte-exact text. A separate table of parameter
 * ranges rebuilds the expected normalised values without using the parameter objects, so written
 * bytes can be checked against a second computation. Each test builds a PresetFixture over a fresh
 * temporary folder and writes raw bytes with writeBytes. It then creates the manager with
 * makeManager and compares parameter snapshots, load reports, and the labels and messages the
 * manager sends through its callbacks.
 */
#include <catch2/catch.hpp>

#include "core/PluginProcessor.h"
#include "presets/PresetLineReader.h"
#include "presets/PresetManager.h"
#include "presets/PresetText.h"
#include "support/TestSupport.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <locale>
#include <map>
#include <set>
#include <sstream>

#include <sys/stat.h>

namespace
{
using ombrel::PresetManager;
using LoadStatus = PresetManager::LoadStatus;

//==============================================================================
// The host parameters as the product documents them, to compute normalised values without
// going through the parameter objects.
struct ExpectedParameter
{
    // Selects how snap and normalise treat a value: skewed ranges use the interval grid and the
    // skew power, booleans map any non-zero value to 1, choices divide by the range width, and
    // logFrequency uses a log2 scale with no grid.
    enum class Kind { skewed, boolean, choice, logFrequency };

    std::string id;
    Kind kind;
    // interval only matters for skewed rows; the rows that give a seventh value (the stepped ones,
    // with 1) override the 0.01 default.
    double start, end, skew, defaultValue, interval = 0.01;

    /** A real value as the parameter holds it: on its interval's grid, counted from the start. */
    double snap (double value) const
    {
        // Frequencies are continuous here, so they pass through unchanged.
        if (kind == Kind::logFrequency)
            return value;
        // Booleans and choices step in whole units. Example: filterQual at 0.707 gives (0.707 -
        // 0.2) / 0.01 = 50.7, rounded to 51, so 0.2 + 51 * 0.01 = 0.71.
        const auto step = kind == Kind::skewed ? interval : 1.0;
        return start + std::round ((value - start) / step) * step;
    }

    double normalise (double value) const
    {
        switch (kind)
        {
            // Any non-zero real value counts as on.
            case Kind::boolean: return value != 0.0 ? 1.0 : 0.0;
            // Divides by the width alone, and every choice row here starts at 0; filterType4 at 4
            // gives 4 / 4 = 1.
            case Kind::choice: return value / (end - start);
            // Position on a log2 scale: filterFreq2 at 1000 gives log2(50) / log2(1000), about
            // 5.644 / 9.966 = 0.566323, one of the literal lines checked in the byte-exact test.
            case Kind::logFrequency: return std::log2 (value / start) / std::log2 (end / start);
            case Kind::skewed: break;
        }

        // Skewed ranges take the linear fraction raised to the skew: threshold at -30 gives (-30 +
        // 72) / 78 = 0.538462, while release at 250 gives (249.99 / 2999.99) to the power 0.25,
        // about 0.537.
        return std::pow ((value - start) / (end - start), skew);
    }
};

// The byte-exact test needs these rows in the order the saved file lists the parameters. The count
// test takes the first 30 rows as its first 30 IDs. 30 fixed rows plus four rows for each of six
// filter nodes make 54.
std::vector<ExpectedParameter> expectedParameters()
{
    using K = ExpectedParameter::Kind;
    // Each row gives id, kind, start, end, skew and default, then an optional interval.
    std::vector<ExpectedParameter> rows {
        { "sidechainToggle", K::boolean, 0, 1, 1, 0 },
        { "curve", K::skewed, 0, 100, 1, 100 },
        { "transients", K::skewed, 0, 100, 1, 100 },
        { "transientsOn", K::boolean, 0, 1, 1, 1 },
        { "debleed", K::boolean, 0, 1, 1, 1 },
        { "inputGain", K::skewed, -24, 6, 1, 0 },
        { "spike", K::skewed, 0, 100, 1, 0 },
        { "lookahead", K::skewed, 0, 10, 1, 0 },
        { "threshold", K::skewed, -72, 6, 1, -12 },
        { "return", K::skewed, 0, 24, 1, 0 },
        { "floor", K::skewed, -80, 0, 1, -40 },
        { "attack", K::skewed, 0.02, 150, 1, 3.5 },
        { "hold", K::skewed, 1, 1500, 1, 10 },
        { "release", K::skewed, 0.01, 3000, 0.25, 15 },
        { "releaseSync", K::skewed, 0, 18, 1, 0, 1 },
        { "syncSwitch", K::boolean, 0, 1, 1, 0 },
        { "flip", K::boolean, 0, 1, 1, 0 },
        { "outputClipType", K::skewed, 0, 2, 1, 1, 1 },
        { "fat", K::skewed, 0, 100, 1, 0 },
        { "punch", K::skewed, 0, 100, 1, 0 },
        { "speed", K::skewed, 0, 100, 1, 0 },
        { "duration", K::skewed, 0, 100, 1, 0 },
        { "outputGain", K::skewed, -48, 0, 1, 0 },
        { "lpAmount", K::skewed, 0, 2, 1, 1, 1 },
        { "lpFreq", K::skewed, 0, 100, 1, 0 },
        { "lpRelease", K::skewed, 1, 500, 0.25, 100 },
        { "hpAmount", K::skewed, 0, 2, 1, 1, 1 },
        { "hpFreq", K::skewed, 0, 100, 1, 0 },
        { "hpRelease", K::skewed, 1, 500, 0.25, 100 },
        { "sidechainListen", K::boolean, 0, 1, 1, 0 },
    };

    // Default frequencies of filter nodes 0 to 5, one for each pass of the loop below.
    const double defaultFrequencies[] = { 30, 100, 350, 1200, 4000, 13000 };
    for (int n = 0; n < 6; ++n)
    {
        // The node number is appended to each base name, giving filterType0 through filterQual5.
        const auto node = std::to_string (n);
        rows.push_back ({ "filterType" + node, K::choice, 0, 4, 1, 2 });
        rows.push_back ({ "filterFreq" + node, K::logFrequency, 20, 20000, 1, defaultFrequencies[n] });
        rows.push_back ({ "filterGain" + node, K::skewed, -24, 24, 1, 0 });
        // 0.707 lies off the 0.01 grid that starts at 0.2: the parameter holds 0.71.
        rows.push_back ({ "filterQual" + node, K::skewed, 0.2, 5, 0.8, 0.707 });
    }

    return rows;
}

// Six significant digits in general notation, so 0.5384615 prints as 0.538462 and very small
// values switch to exponent form.
std::string asGeneralNotation (double value)
{
    std::ostringstream text;
    // Without the classic locale, a global locale with a decimal comma would change the expected
    // text.
    text.imbue (std::locale::classic());
    text << std::setprecision (6) << value;   // the default float field is printf's %g
    return text.str();
}

// Writes exactly the bytes given, creating the parent folder first so nested paths such as
// drums/b.ovb work. Binary mode keeps CR LF, NUL and byte-order-mark bytes as they are, and
// truncation removes any earlier content.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
}

// Reads the whole file as raw bytes, for exact comparison with what the manager wrote.
std::string readBytes (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** A preset text of pairs as given, stating `count` parameters. */
std::string presetText (int count, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // The first line is the product name and the second the count. The count is taken as given
    // rather than from pairs.size(), so tests can state fewer or more parameters than they list.
    auto text = "sorvanta\n" + std::to_string (count) + "\n";
    for (const auto& [id, value] : pairs)
        text += id + "\n" + value + "\n";
    return text;
}

// Counts the parameter-change notifications the processor sends its listeners; the other callback
// is required by the interface and ignored.
struct ParameterChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};

//==============================================================================
struct PresetFixture
{
    // Each fixture gets its own fresh folder under the given name, so tests never see each other's
    // files.
    explicit PresetFixture (const juce::String& folderName)
        : folder (test_support::freshTemporaryFolder (folderName))
    {
    }

    // Builds a new manager over the given directory, replacing any earlier one. Wrong-file
    // messages are recorded as title|message, and every reported label is kept in order. The
    // callbacks are attached after construction, so anything reported during construction is not
    // recorded.
    PresetManager& makeManager (const std::string& directory)
    {
        manager = std::make_unique<PresetManager> (processor, directory);
        manager->onWrongFileKind = [this] (const juce::String& title, const juce::String& message) { messages.push_back (title + "|" + message); };
        manager->onLabelChanged = [this] (const juce::String& label) { labels.push_back (label); };
        return *manager;
    }

    // The trailing slash is part of the directory string the manager receives.
    PresetManager& makeManager() { return makeManager (folder.getFullPathName().toStdString() + "/"); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        // REQUIRE stops the test at once on an unknown ID, so the returned reference is never
        // formed from null.
        auto* p = processor.mParameters.getParameter (id);
        REQUIRE (p != nullptr);
        return *p;
    }

    // getValue gives the 0 to 1 value the host sees; real, below, reads the processor's raw value
    // in the parameter's own units.
    float normalised (const juce::String& id) { return parameter (id).getValue(); }
    float real (const juce::String& id) { return processor.mParameters.getRawParameterValue (id)->load(); }

    void setReal (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        // Converts through the parameter's own range, so the value lands on its grid and the host
        // is notified as it would be for a user change.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    /** Moves a handful of parameters away from their defaults, so "unchanged" and "defaulted" differ. */
    void moveAwayFromDefaults()
    {
        setReal ("threshold", -50.0f);
        setReal ("flip", 1.0f);
        setReal ("release", 400.0f);
        setReal ("filterGain2", 6.0f);
        setReal ("filterType5", 0.0f);
    }

    // Normalised values in the processor's parameter order; two snapshots compare equal only if
    // every value is identical.
    std::vector<float> snapshot()
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    /** Every parameter at its default except the listed normalised values (as the parameter's
        own interval snaps them). */
    void requireDefaultsExcept (const std::map<std::string, float>& values)
    {
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto id = ranged->getParameterID().toStdString();
            const auto found = values.find (id);
            // The listed value is round-tripped through the parameter's range, so the expectation
            // sits on the same grid the parameter snaps to. Unlisted parameters must be at their
            // defaults. The 1e-5 margin absorbs float conversion.
            const auto expected = found != values.end() ? ranged->convertTo0to1 (ranged->convertFrom0to1 (found->second))
                                                        : p->getDefaultValue();
            INFO (id);
            CHECK (p->getValue() == Approx (expected).margin (1.0e-5));
        }
    }

    // Declared before the manager, which is built with a reference to it; members are destroyed in
    // reverse order, so the manager goes first.
    ombrel::BrimvaleAudioProcessor processor;
    juce::File folder;
    std::unique_ptr<PresetManager> manager;
    // Filled by the callbacks that makeManager attaches.
    std::vector<juce::String> messages, labels;
};

// The 54 IDs in table order.
std::vector<std::string> allIds()
{
    std::vector<std::string> ids;
    for (const auto& row : expectedParameters())
        ids.push_back (row.id);
    return ids;
}
} // namespace

//==============================================================================
TEST_CASE ("Preset values are written in general notation with six significant digits", "[presets]")
{
    // 0.7692307692 rounds to 0.769231 at six significant digits. Below 1e-4 the exponent form
    // appears (1e-05, 9e-05), while 0.0001 stays fixed. Odd inputs are expected to come out within
    // 0 to 1: -0 as 0, 2 as 1 and NaN as 0.
    const std::pair<float, const char*> cases[] = {
        { 0.7692307692f, "0.769231" }, { 1.0f, "1" }, { 0.0f, "0" }, { 1.0e-5f, "1e-05" },
        { 0.5f, "0.5" }, { 0.0001f, "0.0001" }, { 0.00009f, "9e-05" }, { 0.125f, "0.125" },
        { -0.0f, "0" }, { 2.0f, "1" }, { std::nanf (""), "0" },
    };

    for (const auto& [value, text] : cases)
    {
        INFO (value);
        CHECK (ombrel::presets::formatNormalisedValue (value) == text);
    }
}

TEST_CASE ("The preset list walks the folder tree and keeps only preset files", "[presets]")
{
    PresetFixture f ("presets-list");
    // One preset at the top level and one in a subfolder, plus a text file and a suffixless file
    // that must both be left out.
    writeBytes (f.folder.getChildFile ("a.ovb"), presetText (0, {}));
    writeBytes (f.folder.getChildFile ("drums/b.ovb"), presetText (0, {}));
    writeBytes (f.folder.getChildFile ("drums/notes.txt"), "notes");
    writeBytes (f.folder.getChildFile ("drums/xx"), "xx");
    // Links are skipped, whether to a preset or to a folder.
    REQUIRE (f.folder.getChildFile ("a.ovb").createSymbolicLink (f.folder.getChildFile ("link.ovb"), true));
    REQUIRE (f.folder.getChildFile ("drums").createSymbolicLink (f.folder.getChildFile ("drums-link"), true));

    auto& manager = f.makeManager();
    const auto& list = manager.getPresetList();

    // Only a.ovb and drums/b.ovb count: the .txt file, the suffixless file and both links are left
    // out.
    REQUIRE (manager.getListSize() == 2);
    std::set<std::string> labels;
    for (const auto& path : list)
    {
        CHECK (juce::File (path).existsAsFile());
        labels.insert (PresetManager::getLabelText (path));
    }
    CHECK (labels == std::set<std::string> { "a", "b" });

    // Top-level entries are built as folder + "/" + name below a folder that ends in "/".
    const auto folderPath = f.folder.getFullPathName().toStdString() + "/";
    // A count of exactly one also shows the folder link did not add a second copy of the
    // subfolder's preset.
    CHECK (std::count (list.begin(), list.end(), folderPath + "/a.ovb") == 1);
    CHECK (std::count (list.begin(), list.end(), folderPath + "/drums/b.ovb") == 1);
}

TEST_CASE ("The preset list goes by name, whatever order the folder returns", "[presets]")
{
    PresetFixture f ("presets-order");
    // Made in neither the listed order nor its reverse (tmpfs returns the newest entry first).
    for (const auto* name : { "snare/Crack", "b", "Kick 10", "A", "kick 2", "snare/Body", "C" })
        writeBytes (f.folder.getChildFile (juce::String (name) + ".ovb"), presetText (0, {}));

    // The expected order ignores case (A, b, C) and compares digits by value, so kick 2 precedes
    // Kick 10. The snare folder's Body and Crack come where snare sorts, after the top-level k
    // names.
    std::vector<std::string> labels;
    for (const auto& path : f.makeManager().getPresetList())
        labels.push_back (PresetManager::getLabelText (path));

    // Case aside, numbers by value, a folder's presets where its name sorts.
    CHECK (labels == std::vector<std::string> { "A", "b", "C", "kick 2", "Kick 10", "Body", "Crack" });
}

TEST_CASE ("A missing preset folder gives an empty list and stepping loads nothing", "[presets]")
{
    PresetFixture f ("presets-missing");
    // Values are moved first, so an accidental load of defaults would show in the snapshot.
    f.moveAwayFromDefaults();
    const auto before = f.snapshot();

    // This directory does not exist.
    auto& manager = f.makeManager (f.folder.getChildFile ("absent").getFullPathName().toStdString());
    CHECK (manager.getListSize() == 0);

    // With an empty list each step is expected to report Default once without loading anything,
    // which gives the two recorded labels.
    manager.nextPreset();
    manager.previousPreset();

    CHECK (f.snapshot() == before);
    CHECK (manager.getCurrentPath().empty());
    CHECK (f.labels == std::vector<juce::String> { "Default", "Default" });
    CHECK (f.processor.mPresetName.get() == "Default");
}

TEST_CASE ("Suffix and label rules", "[presets]")
{
    // The suffix test is case-sensitive and accepts a name ending in ovb even without a dot, but
    // not a name shorter than the suffix or an empty one.
    CHECK (PresetManager::isCorrectSuffix ("kick.ovb"));
    CHECK (PresetManager::isCorrectSuffix ("kickovb"));
    CHECK_FALSE (PresetManager::isCorrectSuffix ("kick.OVB"));
    CHECK_FALSE (PresetManager::isCorrectSuffix ("vb"));
    CHECK_FALSE (PresetManager::isCorrectSuffix (""));

    // The label is the file name with .ovb removed; the folder part is dropped even after a
    // doubled slash.
    CHECK (PresetManager::getLabelText ("/Library/Application Support/Ombrel/presets/sorvanta//Tight Kick.ovb") == "Tight Kick");
    CHECK (PresetManager::getLabelText ("/x/drums/b.ovb") == "b");
    // Names without ".ovb", even short ones, keep their whole name instead of losing characters.
    CHECK (PresetManager::getLabelText ("/x/kickovb") == "kickovb");
    CHECK (PresetManager::getLabelText ("/x/ab") == "ab");
    CHECK (PresetManager::getLabelText ("") == "");

    // The default directory ends in a slash, matching the folder + "/" + name way list entries are
    // built.
    const auto folder = PresetManager::defaultPresetDirectory();
    CHECK (juce::String (folder).endsWith ("/Ombrel/presets/sorvanta/"));
   #if JUCE_MAC
    CHECK (folder == "/Library/Application Support/Ombrel/presets/sorvanta/");
   #endif

    CHECK (PresetManager::getFilePattern() == "*.ovb");
    // This text is what the fixture records as the message body when a file is rejected.
    CHECK (PresetManager::getWrongFileMessage() == "This is not a sorvanta preset!");
}

TEST_CASE ("Next and previous step through the list and wrap around", "[presets]")
{
    PresetFixture f ("presets-stepping");
    // The names sort as one, three, two, so list index 1 is three. Each preset stores its own
    // name's threshold, so a load can be identified by value.
    const std::map<std::string, std::string> thresholds { { "one", "0.1" }, { "two", "0.2" }, { "three", "0.3" } };
    for (const auto& [name, value] : thresholds)
        writeBytes (f.folder.getChildFile (name + ".ovb"), presetText (1, { { "threshold", value } }));

    auto& manager = f.makeManager();
    const auto list = manager.getPresetList();
    REQUIRE (list.size() == 3);

    // Checks that path, label, processor preset name, last reported label and threshold all agree
    // with list[index].
    auto requireLoaded = [&] (std::size_t index)
    {
        const auto label = PresetManager::getLabelText (list[index]);
        CHECK (manager.getCurrentPath() == list[index]);
        CHECK (manager.getCurrentLabel() == label);
        CHECK (f.processor.mPresetName.get() == juce::String (label));
        CHECK (f.labels.back() == juce::String (label));
        // The stored normalised value passes through the threshold grid, so a small margin is
        // allowed.
        CHECK (f.normalised ("threshold") == Approx (std::stof (thresholds.at (label))).margin (1.0e-4));
    };

    SECTION ("next from nothing loads the first, and wraps from the last to the first")
    {
        // With nothing current, next starts at index 0.
        manager.nextPreset();
        requireLoaded (0);
        manager.nextPreset();
        requireLoaded (1);
        manager.nextPreset();
        requireLoaded (2);
        manager.nextPreset();
        requireLoaded (0);
    }

    SECTION ("previous from nothing loads the last, and wraps from the first to the last")
    {
        // With nothing current, previous starts at the last index.
        manager.previousPreset();
        requireLoaded (2);
        manager.previousPreset();
        requireLoaded (1);
        manager.previousPreset();
        requireLoaded (0);
        manager.previousPreset();
        requireLoaded (2);
    }

    SECTION ("a preset loaded from elsewhere finds its neighbours by label")
    {
        // A file outside the folder with the same label as list[1]. Loading it sets 0.9, and then
        // next goes to list[2], because neighbours are found by label, not by path.
        const auto outside = test_support::freshTemporaryFolder ("presets-stepping-outside").getChildFile (juce::String (PresetManager::getLabelText (list[1])) + ".ovb");
        writeBytes (outside, presetText (1, { { "threshold", "0.9" } }));

        manager.loadPreset (outside.getFullPathName().toStdString());
        CHECK (f.normalised ("threshold") == Approx (0.9f).margin (1.0e-4));
        manager.nextPreset();
        requireLoaded (2);
    }

    SECTION ("a current preset whose label is not listed stays where it is")
    {
        // Its label matches no list entry, so next is expected to leave path, value and label as
        // they were.
        const auto outside = test_support::freshTemporaryFolder ("presets-stepping-unlisted").getChildFile ("elsewhere.ovb");
        writeBytes (outside, presetText (1, { { "threshold", "0.9" } }));
        manager.loadPreset (outside.getFullPathName().toStdString());

        manager.nextPreset();
        CHECK (manager.getCurrentPath() == outside.getFullPathName().toStdString());
        CHECK (f.normalised ("threshold") == Approx (0.9f).margin (1.0e-4));
        CHECK (f.labels.back() == "elsewhere");
    }
}

TEST_CASE ("Stepping keeps advancing when two folders hold presets of the same label", "[presets]")
{
    PresetFixture f ("presets-same-label");
    // The two Same entries share a label, so stepping has to tell them apart to reach each one in
    // turn.
    writeBytes (f.folder.getChildFile ("kick/Same.ovb"), presetText (1, { { "threshold", "0.1" } }));
    writeBytes (f.folder.getChildFile ("snare/Same.ovb"), presetText (1, { { "threshold", "0.2" } }));
    writeBytes (f.folder.getChildFile ("Other.ovb"), presetText (1, { { "threshold", "0.3" } }));

    auto& manager = f.makeManager();
    const auto list = manager.getPresetList();
    REQUIRE (list.size() == 3);

    // Walk the whole list forwards and backwards: every entry is visited once per round.
    for (const auto direction : { +1, -1 })
    {
        std::vector<std::string> visited;
        for (int step = 0; step < 3; ++step)
        {
            direction > 0 ? manager.nextPreset() : manager.previousPreset();
            visited.push_back (manager.getCurrentPath());
        }

        INFO ("direction " << direction);
        // Three steps must give three different paths in each direction.
        CHECK (std::set<std::string> (visited.begin(), visited.end()).size() == 3);
    }
}

TEST_CASE ("A file that does not start with the product name is rejected and changes nothing", "[presets]")
{
    // Each variant differs from the exact header only by case, a blank, extra words, truncation or
    // emptiness, and each runs as its own generated case.
    const auto firstLine = GENERATE (as<std::string> {}, "sorvanta ", "Sorvanta", " sorvanta", "sorvanta preset", "", "sorvant");

    PresetFixture f ("presets-product-line");
    auto& manager = f.makeManager();
    f.moveAwayFromDefaults();
    const auto before = f.snapshot();

    auto text = presetText (1, { { "threshold", "0.25" } });
    // Replaces the eight header characters and keeps the rest of a valid preset.
    text.replace (0, std::string ("sorvanta").size(), firstLine);
    const auto file = f.folder.getChildFile ("rejected.ovb");
    writeBytes (file, text);

    INFO ("first line: \"" << firstLine << "\"");
    const auto report = manager.loadPreset (file.getFullPathName().toStdString());

    // A rejection reports notAPreset and sends exactly one message titled Error. Values, label and
    // preset name stay untouched.
    CHECK (report.status == LoadStatus::notAPreset);
    CHECK (f.messages == std::vector<juce::String> { "Error|This is not a sorvanta preset!" });
    CHECK (f.snapshot() == before);
    CHECK (manager.getCurrentLabel() == "Default");
    CHECK (f.processor.mPresetName.get() == "Default");
    // The action already pointed at the rejected file.
    CHECK (manager.getCurrentPath() == file.getFullPathName().toStdString());
}

TEST_CASE ("The stated parameter count decides what is set and what returns to its default", "[presets]")
{
    PresetFixture f ("presets-count");
    auto& manager = f.makeManager();
    // 54 is the 30 fixed parameters plus four for each of six filter nodes.
    const auto ids = allIds();
    REQUIRE (ids.size() == 54);

    // A distinct, non-default normalised value for every parameter (booleans and choices included).
    std::map<std::string, float> distinct;
    // Alternating 1 and 0 puts booleans and choices at an extreme. Five continuous parameters get
    // 0.3125 instead, which is exact in binary and prints as 0.3125.
    for (std::size_t i = 0; i < ids.size(); ++i)
        distinct[ids[i]] = i % 2 == 0 ? 1.0f : 0.0f;
    for (const auto& id : { "threshold", "release", "floor", "filterFreq4", "filterQual1" })
        distinct[id] = 0.3125f;
    // A value within 1e-3 of its default is flipped to the other extreme, so every listed value
    // differs from its default and a default left standing can be detected.
    for (const auto& id : ids)
        if (std::abs (distinct[id] - f.parameter (id).getDefaultValue()) < 1.0e-3f)
            distinct[id] = distinct[id] > 0.5f ? 0.0f : 1.0f;

    // ID/value pairs for ids[first] through ids[first + count - 1], formatted the way the writer
    // formats them.
    auto pairsFor = [&] (std::size_t first, std::size_t count)
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (auto i = first; i < first + count; ++i)
            pairs.emplace_back (ids[i], ombrel::presets::formatNormalisedValue (distinct[ids[i]]));
        return pairs;
    };

    // The same range as a map, for requireDefaultsExcept.
    auto subset = [&] (std::size_t first, std::size_t count)
    {
        std::map<std::string, float> values;
        for (auto i = first; i < first + count; ++i)
            values[ids[i]] = distinct[ids[i]];
        return values;
    };

    auto load = [&] (const std::string& text)
    {
        // Start from a state where every parameter differs from its default and from the file.
        for (auto* p : f.processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.05f : 0.95f);

        // The same file name is rewritten for every load.
        const auto file = f.folder.getChildFile ("count.ovb");
        writeBytes (file, text);
        return manager.loadPreset (file.getFullPathName().toStdString());
    };

    SECTION ("30 stated: the 30 listed are set, the other 24 return to their defaults")
    {
        // applied counts the pairs that were set and defaulted counts the parameters reset; 30 +
        // 24 = 54.
        const auto report = load (presetText (30, pairsFor (0, 30)));
        CHECK (report.status == LoadStatus::loaded);
        CHECK (report.applied == 30);
        CHECK (report.defaulted == 24);
        f.requireDefaultsExcept (subset (0, 30));
    }

    SECTION ("30 stated that are not the first 30: still exactly those 30 are set")
    {
        // Pairs 24 to 53: the IDs that get set follow the file's own IDs, not their position in
        // the table.
        const auto report = load (presetText (30, pairsFor (24, 30)));
        CHECK (report.applied == 30);
        f.requireDefaultsExcept (subset (24, 30));
    }

    SECTION ("54 stated: all are set")
    {
        const auto report = load (presetText (54, pairsFor (0, 54)));
        CHECK (report.applied == 54);
        CHECK (report.defaulted == 0);
        f.requireDefaultsExcept (distinct);
    }

    SECTION ("60 stated: the first 54 pairs are applied and the rest ignored")
    {
        // The six extra pairs hold values opposite to distinct (0 where the earlier value was
        // above 0.5, else 0.99) and include an unknown ID. Matching distinct afterwards shows none
        // of them took effect and the unknown ID did not fail the load.
        auto pairs = pairsFor (0, 54);
        for (const auto& id : { "threshold", "release", "flip", "filterFreq4", "curve", "noSuchParameter" })
            pairs.emplace_back (id, distinct.at (id == std::string ("noSuchParameter") ? "threshold" : id) > 0.5f ? "0" : "0.99");

        const auto report = load (presetText (60, pairs));
        CHECK (report.statedCount == 60);
        CHECK (report.applied == 54);
        f.requireDefaultsExcept (distinct);
    }

    SECTION ("every applied value reaches the host")
    {
        ParameterChangeCounter counter;
        f.processor.addListener (&counter);
        load (presetText (54, pairsFor (0, 54)));
        f.processor.removeListener (&counter);
        // The listener is attached around the whole load helper, and at least one notification per
        // parameter is expected.
        CHECK (counter.changes >= 54);
    }
}

TEST_CASE ("Values outside 0 to 1 end at the range limits", "[presets]")
{
    PresetFixture f ("presets-clamp");
    auto& manager = f.makeManager();
    const auto file = f.folder.getChildFile ("clamp.ovb");
    // 1.5 and the overflowing 1e999 are expected at the top of their ranges, and -0.5 and -2e+3 at
    // the bottom. All four still count as applied.
    writeBytes (file, presetText (4, { { "threshold", "1.5" }, { "release", "-0.5" }, { "hold", "1e999" }, { "floor", "-2e+3" } }));

    REQUIRE (manager.loadPreset (file.getFullPathName().toStdString()).applied == 4);
    // Per the table: threshold tops out at 6, release bottoms at 0.01, hold tops at 1500 and floor
    // bottoms at -80.
    CHECK (f.real ("threshold") == 6.0f);
    CHECK (f.real ("release") == Approx (0.01f));
    CHECK (f.real ("hold") == 1500.0f);
    CHECK (f.real ("floor") == -80.0f);
}

TEST_CASE ("Saving writes the preset, labels it and lists it at once", "[presets]")
{
    PresetFixture f ("presets-save");
    auto& manager = f.makeManager();
    // The folder is fresh, so the list starts empty.
    REQUIRE (manager.getListSize() == 0);

    f.setReal ("threshold", -33.3f);
    f.setReal ("release", 250.0f);
    f.setReal ("filterFreq3", 2500.0f);
    f.setReal ("flip", 1.0f);
    // Normalised values to compare after the round trip.
    const auto saved = f.snapshot();

    SECTION ("Tight Kick.ovb")
    {
        const auto path = f.folder.getChildFile ("Tight Kick.ovb").getFullPathName().toStdString();
        REQUIRE (manager.savePreset (path));

        CHECK (manager.getListSize() == 1);
        CHECK (PresetManager::getLabelText (manager.getPresetList().front()) == "Tight Kick");
        CHECK (manager.getCurrentLabel() == "Tight Kick");
        CHECK (manager.getCurrentPath() == path);
        CHECK (f.processor.mPresetName.get() == "Tight Kick");
        CHECK (f.labels.back() == "Tight Kick");
        // No temporary file is left beside it.
        CHECK (f.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") == 1);
        // Counting again with hidden files included shows no hidden temporary file is left either.
        CHECK (f.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 1);

        SECTION ("and loading it back restores every value")
        {
            // Resetting to defaults first means a load that did nothing would fail the comparison.
            for (auto* p : f.processor.getParameters())
                p->setValueNotifyingHost (p->getDefaultValue());

            const auto report = manager.loadPreset (path);
            CHECK (report.applied == 54);
            const auto loaded = f.snapshot();
            // The file holds six significant digits, so reloaded values may differ slightly, hence
            // the 2e-6 margin.
            for (std::size_t i = 0; i < saved.size(); ++i)
                CHECK (loaded[i] == Approx (saved[i]).margin (2.0e-6));
        }
    }

    SECTION ("a name typed without the suffix gets it")
    {
        // A path without the suffix; the file is expected as Tight Kick.ovb.
        REQUIRE (manager.savePreset (f.folder.getChildFile ("Tight Kick").getFullPathName().toStdString()));
        CHECK (f.folder.getChildFile ("Tight Kick.ovb").existsAsFile());
        CHECK (manager.getCurrentLabel() == "Tight Kick");
        CHECK (manager.getListSize() == 1);
    }

    SECTION ("an existing preset is replaced")
    {
        const auto file = f.folder.getChildFile ("Old.ovb");
        // Earlier content, which the saved bytes must replace completely.
        writeBytes (file, "old contents that are longer than nothing\n");
        REQUIRE (manager.savePreset (file.getFullPathName().toStdString()));
        CHECK (readBytes (file) == manager.createPresetText());
    }

    SECTION ("a file that cannot be created changes nothing")
    {
        // The absent subfolder is not created, so the write cannot succeed.
        const auto path = f.folder.getChildFile ("absent/Tight Kick.ovb").getFullPathName().toStdString();
        // A failed save must leave label, path and list as they were.
        CHECK_FALSE (manager.savePreset (path));
        CHECK_FALSE (juce::File (path).exists());
        CHECK (manager.getCurrentLabel() == "Default");
        CHECK (manager.getCurrentPath().empty());
        CHECK (manager.getListSize() == 0);
        CHECK (f.labels.back() == "Default");
    }
}

TEST_CASE ("A written preset is byte-exact", "[presets]")
{
    PresetFixture f ("presets-bytes");
    auto& manager = f.makeManager();

    // Real values for eleven parameters of several kinds; all others stay at their defaults.
    const std::map<std::string, double> changes {
        { "threshold", -30.0 }, { "release", 250.0 }, { "flip", 1.0 }, { "outputClipType", 2.0 },
        { "lpAmount", 0.0 }, { "attack", 0.03 }, { "filterFreq2", 1000.0 }, { "filterQual3", 2.5 },
        { "filterType4", 4.0 }, { "filterGain1", -6.5 }, { "transientsOn", 0.0 },
    };
    for (const auto& [id, value] : changes)
        f.setReal (id, static_cast<float> (value));

    std::string expected = "sorvanta\n54\n";
    for (const auto& row : expectedParameters())
    {
        const auto changed = changes.find (row.id);
        // setReal passes a float, so the expected value goes through float too before it is
        // snapped and normalised.
        const auto value = changed != changes.end() ? static_cast<double> (static_cast<float> (changed->second))
                                                    : static_cast<double> (static_cast<float> (row.defaultValue));
        // Each parameter takes two lines, its ID and then its normalised value, in table order.
        expected += row.id + "\n" + asGeneralNotation (row.normalise (row.snap (value))) + "\n";
    }

    // A few literal lines as a cross-check of the independent computation.
    CHECK (expected.find ("\nthreshold\n0.538462\n") != std::string::npos);
    // attack at 0.03 is one 0.01 step above 0.02, so (0.03 - 0.02) / 149.98 is about 6.67e-05,
    // printed in exponent form.
    CHECK (expected.find ("\nattack\n6.66756e-05\n") != std::string::npos);
    CHECK (expected.find ("\nfilterFreq2\n0.566323\n") != std::string::npos);

    const auto file = f.folder.getChildFile ("Known.ovb");
    REQUIRE (manager.savePreset (file.getFullPathName().toStdString()));
    CHECK (readBytes (file) == expected);
}

TEST_CASE ("Unsafe preset files never crash, and one that cannot be read whole changes nothing", "[presets]")
{
    // unchanged compares the whole snapshot; defaultsExcept checks the listed normalised values,
    // with every other parameter at its default.
    enum class Expect { unchanged, defaultsExcept };

    struct Case
    {
        const char* name;
        std::string bytes;
        LoadStatus status;
        Expect expect;
        std::map<std::string, float> values;
        int damagedLine = 0;   // where a damaged file goes wrong
    };

    std::string binary;
    // A 4096-byte block of arbitrary bytes, used as a whole file and as content after a valid
    // header.
    for (int i = 0; i < 4096; ++i)
        binary.push_back (static_cast<char> ((i * 7) & 0xff));

    // Six lines: header, count, then two pairs; reused below as a valid start.
    const auto validPair = presetText (2, { { "threshold", "0.25" }, { "flip", "1" } });
    std::vector<std::pair<std::string, std::string>> allPairs;
    // A pair at 0.5 for each of the 54 IDs.
    for (const auto& id : allIds())
        allPairs.emplace_back (id, "0.5");

    const Case cases[] = {
        // Files that are not presets at all: the message box, nothing changed.
        { "empty file", "", LoadStatus::notAPreset, Expect::unchanged, {} },
        { "only a line feed", "\n", LoadStatus::notAPreset, Expect::unchanged, {} },
        { "binary file", binary, LoadStatus::notAPreset, Expect::unchanged, {} },
        { "product line with a NUL", std::string ("sorvanta\0\n2\n", 12) + "threshold\n0.25\n", LoadStatus::notAPreset, Expect::unchanged, {} },
        { "huge first line", std::string (2 * 1024 * 1024, 's'), LoadStatus::notAPreset, Expect::unchanged, {} },

        // Presets read whole: what they set, the rest at its defaults.
        { "last line without line feed", "sorvanta\n2\nthreshold\n0.25\nflip\n1",
          LoadStatus::loaded, Expect::defaultsExcept, { { "threshold", 0.25f }, { "flip", 1.0f } } },
        { "CR LF line ends", "sorvanta\r\n2\r\nthreshold\r\n0.25\r\nflip\r\n1\r\n",
          LoadStatus::loaded, Expect::defaultsExcept, { { "threshold", 0.25f }, { "flip", 1.0f } } },
        { "UTF-8 byte-order mark", "\xef\xbb\xbf" + validPair, LoadStatus::loaded, Expect::defaultsExcept, { { "threshold", 0.25f }, { "flip", 1.0f } } },
        { "empty lines at the end", validPair + "\n\n", LoadStatus::loaded, Expect::defaultsExcept, { { "threshold", 0.25f }, { "flip", 1.0f } } },
        { "blanks around numbers", "sorvanta\n 2 \nthreshold\n 0.25\t\nflip\n1 \n",
          LoadStatus::loaded, Expect::defaultsExcept, { { "threshold", 0.25f }, { "flip", 1.0f } } },
        { "absurd exponents", presetText (2, { { "threshold", "1e99999999999999" }, { "release", "-1e-99999999999999" } }),
          LoadStatus::loaded, Expect::defaultsExcept, { { "threshold", 1.0f }, { "release", 0.0f } } },

        // Presets that cannot be read whole: nothing changed, and the line that says why.
        { "missing count line", "sorvanta\n", LoadStatus::damaged, Expect::unchanged, {}, 2 },
        { "count that is not a number", "sorvanta\nmany\nthreshold\n0.25\n", LoadStatus::damaged, Expect::unchanged, {}, 2 },
        { "negative count", "sorvanta\n-54\nthreshold\n0.25\n", LoadStatus::damaged, Expect::unchanged, {}, 2 },
        { "count of zero", "sorvanta\n0\nthreshold\n0.25\n", LoadStatus::damaged, Expect::unchanged, {}, 2 },
        { "count with text after it", "sorvanta\n2x\nthreshold\n0.25\nflip\n1\n", LoadStatus::damaged, Expect::unchanged, {}, 2 },
        { "count of 5 followed by all 54 pairs", presetText (5, allPairs), LoadStatus::damaged, Expect::unchanged, {}, 13 },
        { "absurd count", "sorvanta\n99999999999999999999999\nthreshold\n0.25\n", LoadStatus::damaged, Expect::unchanged, {}, 5 },
        { "ends before the stated pairs", "sorvanta\n54\nthreshold\n0.25\nrelease\n", LoadStatus::damaged, Expect::unchanged, {}, 6 },
        { "binary after the header", "sorvanta\n54\n" + binary, LoadStatus::damaged, Expect::unchanged, {}, 3 },
        { "huge file after a valid preset", validPair + std::string (8 * 1024 * 1024, 'x'), LoadStatus::damaged, Expect::unchanged, {}, 7 },
        { "huge ID line", "sorvanta\n2\n" + std::string (2 * 1024 * 1024, 't') + "\n0.5\nflip\n1\n", LoadStatus::damaged, Expect::unchanged, {}, 3 },
        { "long ID line within the budget", "sorvanta\n2\n" + std::string (4000, 't') + "\n0.5\nflip\n1\n", LoadStatus::damaged, Expect::unchanged, {}, 3 },
        { "unknown ID", presetText (2, { { "noSuchParameter", "0.5" }, { "threshold", "0.25" } }), LoadStatus::damaged, Expect::unchanged, {}, 3 },
        { "NUL inside an ID", "sorvanta\n1\n" + std::string ("thres\0hold\n", 11) + "0.5\n", LoadStatus::damaged, Expect::unchanged, {}, 3 },
        { "a parameter named twice", presetText (2, { { "threshold", "0.5" }, { "threshold", "0.25" } }), LoadStatus::damaged, Expect::unchanged, {}, 5 },
        { "value line that is not a number", presetText (2, { { "flip", "1" }, { "threshold", "abc" } }), LoadStatus::damaged, Expect::unchanged, {}, 6 },
        { "number with text after it", presetText (1, { { "threshold", "0.5abc" } }), LoadStatus::damaged, Expect::unchanged, {}, 4 },
        { "decimal comma", presetText (1, { { "threshold", "0,75" } }), LoadStatus::damaged, Expect::unchanged, {}, 4 },
        { "nan and inf are not numbers", presetText (2, { { "threshold", "nan" }, { "release", "inf" } }), LoadStatus::damaged, Expect::unchanged, {}, 4 },
    };

    for (const auto& c : cases)
    {
        // Each case runs in its own section with a fresh fixture and folder.
        DYNAMIC_SECTION (c.name)
        {
            PresetFixture f ("presets-unsafe");
            auto& manager = f.makeManager();
            // Moved away so that a file reset to defaults and an untouched state can be told
            // apart.
            f.moveAwayFromDefaults();
            const auto before = f.snapshot();

            const auto file = f.folder.getChildFile ("unsafe.ovb");
            writeBytes (file, c.bytes);
            // loadPresetInternal is called directly, yet a rejected file must still send exactly
            // one message.
            const auto report = manager.loadPresetInternal (file.getFullPathName().toStdString());

            CHECK (report.status == c.status);
            CHECK (f.messages.size() == (c.status == LoadStatus::notAPreset ? 1u : 0u));
            CHECK (report.line == c.damagedLine);
            // A line number and a problem text are expected together, and only for damaged files.
            CHECK (report.problem.empty() == (c.damagedLine == 0));

            if (c.expect == Expect::unchanged)
                CHECK (f.snapshot() == before);
            else
                f.requireDefaultsExcept (c.values);

            // The label becomes the file name only when the load succeeds.
            CHECK (manager.getCurrentLabel() == (c.status == LoadStatus::loaded ? "unsafe" : "Default"));
        }
    }
}

TEST_CASE ("Paths that cannot be read as files load nothing and say nothing", "[presets]")
{
    PresetFixture f ("presets-unreadable");
    auto& manager = f.makeManager();
    f.moveAwayFromDefaults();
    const auto before = f.snapshot();

    const auto missing = f.folder.getChildFile ("missing.ovb").getFullPathName().toStdString();
    const auto folder = f.folder.getChildFile ("folder.ovb");
    REQUIRE (folder.createDirectory());
    const auto fifo = f.folder.getChildFile ("pipe.ovb").getFullPathName().toStdString();
    REQUIRE (::mkfifo (fifo.c_str(), 0600) == 0);   // opening it for reading would block

    // A missing file, a folder with the preset suffix, a FIFO and an empty path. Each must report
    // cannotOpen from both entry points, with no message and no change.
    for (const auto& path : { missing, folder.getFullPathName().toStdString(), fifo, std::string() })
    {
        INFO (path);
        CHECK (manager.loadPresetInternal (path).status == LoadStatus::cannotOpen);
        CHECK (manager.loadPreset (path).status == LoadStatus::cannotOpen);
    }

    CHECK (f.snapshot() == before);
    CHECK (f.messages.empty());
    CHECK (manager.getCurrentLabel() == "Default");
}

TEST_CASE ("The line reader stops at its byte budget", "[presets]")
{
    const auto folder = test_support::freshTemporaryFolder ("presets-reader");
    const auto file = folder.getChildFile ("long.ovb");
    // A 1 MiB first line, far past the budget, followed by a line the reader must never reach.
    writeBytes (file, std::string (1024 * 1024, 'a') + "\nnever reached\n");

    // 4096 is the byte budget, as the bytesRead check below confirms.
    ombrel::presets::PresetLineReader reader (file.getFullPathName().toStdString(), 4096, 64);
    REQUIRE (reader.isOpen());

    const auto line = reader.readLine();
    REQUIRE (line.has_value());
    // An overlong line comes back flagged tooLong with its text dropped, and reading ends there
    // instead of going on.
    CHECK (line->tooLong);
    CHECK (line->text.empty());
    CHECK_FALSE (reader.readLine().has_value());
    CHECK (reader.bytesRead() == 4096);
    CHECK (reader.stoppedAtBudget());
}
