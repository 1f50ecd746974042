/*
 * Checks the factory presets from several sides. The committed .ovb files in the preset folder
 * must match, by name and byte for byte, what writeFactoryPresets produces from factoryPresets().
 * Loading each file through PresetManager must set its named values and leave every other
 * parameter at its default. applyFactorySettings must refuse an unknown ID before writing
 * anything. The host's program list must follow the order PresetManager steps through, selecting a
 * program must equal loading its file, and an out-of-range index must be ignored. Several tests
 * first push every parameter away from its default, so only the file or program can bring the
 * expected values back.
 */
#include <catch2/catch.hpp>

#include "core/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetManager.h"
#include "support/TestSupport.h"

#include <limits>
#include <set>

namespace
{
// The folder path comes from the build definition SORVANTA_FACTORY_PRESET_FOLDER, so these tests
// read the committed presets in place.
const juce::File committedFolder { SORVANTA_FACTORY_PRESET_FOLDER };

// Collects only direct children matching *.ovb, not subfolders; a set makes the comparison
// independent of directory order.
std::set<juce::String> presetFileNames (const juce::File& folder)
{
    std::set<juce::String> names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.ovb"))
        names.insert (file.getFileName());
    return names;
}
} // namespace

TEST_CASE ("The committed factory presets are the named settings, written by the product's writer", "[presets][factory]")
{
    const auto& presets = ombrel::presets::factoryPresets();
    // Fewer than eight presets stops the test, since the equality checks below would otherwise
    // pass on an empty list.
    REQUIRE (presets.size() >= 8);

    std::set<juce::String> expectedNames;
    for (const auto& preset : presets)
        expectedNames.insert (preset.name + ".ovb");

    // Exact set equality: an extra committed file with no preset, or a preset with no committed
    // file, both fail here.
    CHECK (presetFileNames (committedFolder) == expectedNames);

    // Regenerating must reproduce the committed files byte for byte, or they are stale.
    const auto fresh = test_support::freshTemporaryFolder ("factory-presets");
    // The writer fills an empty temporary folder, so any file found there came from this call.
    REQUIRE (ombrel::presets::writeFactoryPresets (fresh).wasOk());
    CHECK (presetFileNames (fresh) == expectedNames);

    for (const auto& name : expectedNames)
    {
        INFO (name);
        juce::MemoryBlock committed, regenerated;
        REQUIRE (committedFolder.getChildFile (name).loadFileAsData (committed));
        REQUIRE (fresh.getChildFile (name).loadFileAsData (regenerated));
        // MemoryBlock equality compares size and bytes, so a single changed byte means the
        // committed file is stale.
        CHECK (committed == regenerated);
    }
}

TEST_CASE ("Every factory preset loads cleanly and gives its named settings", "[presets][factory]")
{
    for (const auto& preset : ombrel::presets::factoryPresets())
    {
        DYNAMIC_SECTION (preset.name)
        {
            ombrel::BrimvaleAudioProcessor processor;
            ombrel::PresetManager manager (processor, committedFolder.getFullPathName().toStdString());

            int messages = 0;
            // Counts every call to onWrongFileKind; a clean load must raise none.
            manager.onWrongFileKind = [&] (const juce::String&, const juce::String&) { ++messages; };

            // Start far from the preset so that every value has to come from the file.
            for (auto* p : processor.getParameters())
                p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.02f : 0.98f);

            // Each preset is read from the committed file named after it, not built from the
            // settings list, so the file itself is under test.
            const auto path = committedFolder.getChildFile (preset.name + ".ovb").getFullPathName().toStdString();
            const auto report = manager.loadPreset (path);

            CHECK (report.status == ombrel::PresetManager::LoadStatus::loaded);
            // The file states 54 values, every one is applied, and none falls back to a default.
            CHECK (report.statedCount == 54);
            CHECK (report.applied == 54);
            CHECK (report.defaulted == 0);
            CHECK (messages == 0);
            CHECK (processor.mPresetName.get() == preset.name);

            std::set<juce::String> named;
            for (const auto& setting : preset.settings)
            {
                INFO (setting.id);
                named.insert (setting.id);
                const auto loaded = processor.mParameters.getRawParameterValue (setting.id)->load();
                // Approx passes if either bound holds: 0.005 absolute, or 1e-4 relative to the
                // expected raw value.
                CHECK (loaded == Approx (setting.value).margin (0.005).epsilon (1.0e-4));
            }

            for (auto* p : processor.getParameters())
            {
                // Parameters the preset does not name must be back at their default, within 1e-5
                // in normalised terms; since they started at 0.02 or 0.98, only the load can have
                // restored them.
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
                if (named.count (ranged->getParameterID()) == 0)
                {
                    INFO (ranged->getParameterID());
                    CHECK (p->getValue() == Approx (p->getDefaultValue()).margin (1.0e-5));
                }
            }

            // No factory preset leaves the editor's side-chain listen switched on.
            CHECK (processor.mParameters.getRawParameterValue ("sidechainListen")->load() == 0.0f);
        }
    }
}

TEST_CASE ("A factory setting with an unknown ID is refused before anything changes", "[presets][factory]")
{
    ombrel::BrimvaleAudioProcessor processor;
    auto* threshold = processor.mParameters.getParameter ("threshold");
    threshold->setValueNotifyingHost (0.1f);

    // The first entry is valid and the second misspelled, so an apply that wrote entries one by
    // one would change threshold before failing.
    const ombrel::presets::FactoryPreset broken { "Broken", { { "threshold", -3 }, { "tresholds", -10 } } };
    const auto result = ombrel::presets::applyFactorySettings (broken, processor.mParameters);

    CHECK (result.failed());
    CHECK (result.getErrorMessage().contains ("tresholds"));
    // Threshold still reads 0.1, so the whole preset was checked before any value was written.
    CHECK (threshold->getValue() == Approx (0.1f).margin (1.0e-4));
}

//==============================================================================
namespace
{
// A default above 0.5 goes to 0.02 and any other to 0.98, so each value ends at least 0.48 from
// its default (default 0.5 gives 0.98).
void moveEveryParameterAway (ombrel::BrimvaleAudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.02f : 0.98f);
}

// Normalised values in getParameters() order, so two processors compare index by index.
std::vector<float> parameterValues (ombrel::BrimvaleAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// The full serialised state, used to show that selecting a program and loading its file leave
// identical state.
juce::MemoryBlock savedState (ombrel::BrimvaleAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

TEST_CASE ("The host's programs are the factory presets, in the order the preset library steps through them", "[presets][factory][programs]")
{
    ombrel::BrimvaleAudioProcessor processor;
    ombrel::PresetManager manager (processor, committedFolder.getFullPathName().toStdString());
    // More than one entry is needed for stepping to show an order.
    REQUIRE (manager.getListSize() > 1);

    std::vector<juce::String> stepped;
    for (int i = 0; i < manager.getListSize(); ++i)
    {
        // The label is read after each step, so program i is compared with the label reached at
        // step i + 1, over getListSize() steps.
        manager.nextPreset();
        stepped.push_back (manager.getCurrentLabel());
    }

    std::vector<juce::String> programs;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        programs.push_back (processor.getProgramName (i));

    CHECK (programs == stepped);
    // Both neighbours just outside the range, -1 and getNumPrograms(), must give an empty name
    // rather than a preset's.
    CHECK (processor.getProgramName (-1).isEmpty());
    CHECK (processor.getProgramName (processor.getNumPrograms()).isEmpty());
}

TEST_CASE ("Selecting a program sets exactly what loading its preset file sets", "[presets][factory][programs]")
{
    ombrel::BrimvaleAudioProcessor probe;

    for (int index = 0; index < probe.getNumPrograms(); ++index)
    {
        const auto name = probe.getProgramName (index);

        DYNAMIC_SECTION (name)
        {
            ombrel::BrimvaleAudioProcessor selected, loaded;
            moveEveryParameterAway (selected);
            moveEveryParameterAway (loaded);

            // Both processors start from the same moved-away values; one selects the program, the
            // other loads the same-named file.
            selected.setCurrentProgram (index);

            ombrel::PresetManager manager (loaded, committedFolder.getFullPathName().toStdString());
            const auto report = manager.loadPreset (committedFolder.getChildFile (name + ".ovb").getFullPathName().toStdString());
            REQUIRE (report.status == ombrel::PresetManager::LoadStatus::loaded);

            const auto selectedValues = parameterValues (selected), loadedValues = parameterValues (loaded);
            for (size_t i = 0; i < loadedValues.size(); ++i)
            {
                INFO (dynamic_cast<juce::RangedAudioParameter*> (loaded.getParameters()[(int) i])->getParameterID());
                // Exact float equality: both paths must end on identical normalised values, not
                // merely close ones.
                CHECK (selectedValues[i] == loadedValues[i]);
            }

            CHECK (selected.getCurrentProgram() == index);
            CHECK (selected.mPresetName.get() == name);
            CHECK (loaded.mPresetName.get() == name);

            // A program is no parameter of its own: the saved state is the one the file gives.
            CHECK (savedState (selected) == savedState (loaded));
        }
    }
}

TEST_CASE ("A program index out of range changes nothing", "[presets][factory][programs]")
{
    ombrel::BrimvaleAudioProcessor processor;
    // Program 1 is selected, then parameter 8 is changed, so the state differs from any preset and
    // a silent reload would show.
    processor.setCurrentProgram (1);
    const auto name = processor.mPresetName.get();
    processor.getParameters()[8]->setValueNotifyingHost (0.1f);
    const auto before = parameterValues (processor);

    // Includes the int extremes, so an index that wraps around once offset must still change
    // nothing.
    for (const auto index : { -1, processor.getNumPrograms(), 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        INFO (index);
        processor.setCurrentProgram (index);
        CHECK (parameterValues (processor) == before);
        // The current program index and preset name stay as they were after selecting program 1.
        CHECK (processor.getCurrentProgram() == 1);
        CHECK (processor.mPresetName.get() == name);
    }
}
