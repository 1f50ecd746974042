/*
 * Keeps a name-sorted list of preset paths under one folder, tracks the current preset by path and
 * label, and moves parameters to and from preset files. Loading goes through readPresetFile, and
 * values are applied only when the whole file was read; anything the file leaves unset returns to
 * its default. Saving writes a temporary sibling file, renames it over the target and then
 * rebuilds the list. Every public action ends in publishLabel, and currentLabel changes only after
 * a successful load or save.
 */
#include "presets/PresetManager.h"

#include "core/PluginProcessor.h"
#include "presets/PresetFileReader.h"
#include "presets/PresetOrder.h"
#include "presets/PresetText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace ombrel
{
namespace
{
    namespace fs = std::filesystem;

    // Deep enough for any sensible folder tree, shallow enough that a pathological one cannot
    // exhaust the stack.
    constexpr int maximumFolderDepth = 32;

    bool endsWith (const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
    }

    // Splits on '/' only. A path ending in '/' gives an empty name, which savePreset and
    // writePreset treat as no file.
    std::string fileNameOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    juce::String fromBytes (const std::string& text)
    {
        return juce::String::fromUTF8 (text.c_str(), static_cast<int> (text.size()));
    }

    // Parameters that are not ranged get an empty ID, both in the IDs handed to the reader and in
    // the written text.
    juce::RangedAudioParameter* asRanged (juce::AudioProcessorParameter* parameter)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (parameter);
    }
} // namespace

const std::string PresetManager::productName { "sorvanta" };
const std::string PresetManager::suffix { "ovb" };
const juce::String PresetManager::errorTitle { "Error" };

std::string PresetManager::defaultPresetDirectory()
{
   #if JUCE_MAC
    return "/Library/Application Support/Ombrel/presets/" + productName + "/";
   #elif defined (SORVANTA_PRESET_FOLDER)
    return SORVANTA_PRESET_FOLDER;
   #else
    const auto common = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    return common.getChildFile ("Ombrel").getChildFile ("presets").getChildFile (productName).getFullPathName().toStdString() + "/";
   #endif
}

PresetManager::PresetManager (BrimvaleAudioProcessor& processor, std::string directory)
    : parameters (processor.mParameters),
      processorPresetName (processor.mPresetName),
      presetDirectory (std::move (directory))
{
    // collectPresets joins with another "/", so listed paths read "folder//name.ovb". A chooser
    // path to the same file may therefore differ from the listed one, and indexOfCurrentPreset
    // then falls back to the label.
    if (presetDirectory.empty() || presetDirectory.back() != '/')
        presetDirectory += '/';

    createList();
}

//==============================================================================
void PresetManager::previousPreset() { stepThroughList (-1); }
void PresetManager::nextPreset() { stepThroughList (+1); }

void PresetManager::stepThroughList (int direction)
{
    const auto size = getListSize();

    if (size > 0)
    {
        // Without a current path, next starts at index 0 and previous at the last index.
        auto target = direction > 0 ? 0 : size - 1;

        if (! currentPath.empty())
        {
            const auto found = indexOfCurrentPreset();
            // A current preset that matches no listed path or label loads nothing and keeps its
            // label.
            if (found < 0)
            {
                publishLabel();
                return;
            }

            // Adding size keeps the sum non-negative. With 5 presets, previous from index 0 gives
            // (0 - 1 + 5) % 5 = 4, and next from 4 gives (4 + 1 + 5) % 5 = 0.
            target = (found + direction + size) % size;
        }

        // currentPath moves to the target before loading. A file that fails to load is still where
        // the next step starts from, while the label stays at the last good preset.
        currentPath = presetList[static_cast<std::size_t> (target)];
        loadPresetInternal (currentPath);
    }

    publishLabel();
}

int PresetManager::indexOfCurrentPreset() const
{
    // The exact path first: with the same label in two folders, matching by label alone would
    // always land on the first of them and stepping would stop advancing.
    const auto exact = std::find (presetList.begin(), presetList.end(), currentPath);
    if (exact != presetList.end())
        return static_cast<int> (std::distance (presetList.begin(), exact));

    // A preset opened from elsewhere finds its neighbours through a listed preset of the same label.
    const auto label = getLabelText (currentPath);

    // Takes the first listed preset with that label, so with duplicates in several folders,
    // stepping continues from the earliest one.
    for (std::size_t i = 0; i < presetList.size(); ++i)
        if (getLabelText (presetList[i]) == label)
            return static_cast<int> (i);

    return -1;
}

PresetManager::LoadReport PresetManager::loadPreset (const std::string& path)
{
    LoadReport report;
    std::error_code error;

    // Only an existing path that is not a folder becomes currentPath, even if reading it then
    // fails. Any other path leaves currentPath and the parameters as they were.
    if (! path.empty() && fs::exists (path, error) && ! fs::is_directory (path, error))
    {
        currentPath = path;
        report = loadPresetInternal (path);
    }

    publishLabel();
    return report;
}

bool PresetManager::savePreset (const std::string& path)
{
    // A name typed into the chooser without the suffix would be neither listed nor labelled sensibly.
    auto target = path;
    // With path "a/Kick" the target becomes "a/Kick.ovb"; "a/Kick.ovb" stays as it is.
    if (! endsWith (fileNameOf (target), "." + suffix))
        target += "." + suffix;

    // The emptiness test uses the path as given, so "a/" is refused even though the target would
    // be "a/.ovb".
    const auto written = ! fileNameOf (path).empty() && writePreset (target);

    if (written)
    {
        currentPath = target;
        currentLabel = getLabelText (target);
        createList();
    }

    publishLabel();
    return written;
}

void PresetManager::publishLabel()
{
    const auto label = fromBytes (currentLabel);
    processorPresetName.set (label);

    if (onLabelChanged)
        onLabelChanged (label);
}

//==============================================================================
void PresetManager::createList()
{
    presetList.clear();
    collectPresets (presetDirectory, 0);
}

void PresetManager::collectPresets (const std::string& directory, int depth)
{
    struct Entry
    {
        std::string name;
        fs::file_type type;
    };

    std::vector<Entry> entries;
    std::error_code error;
    // A missing or unreadable folder sets error and adds nothing. An error while advancing stops
    // the walk of that folder.
    fs::directory_iterator found (directory, error);

    for (const fs::directory_iterator end; ! error && found != end; found.increment (error))
    {
        std::error_code statusError;
        // symlink_status does not follow links, so a link to a file or a folder has the symlink
        // type and neither branch below takes it.
        const auto status = found->symlink_status (statusError);
        if (! statusError)
            entries.push_back ({ found->path().filename().string(), status.type() });
    }

    // The file system returns entries in an order of its own (hashed, on most Linux file
    // systems): sort them, so that stepping goes by name and matches the host's program list.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return presets::comesBefore (a.name, b.name); });

    for (const auto& entry : entries)
    {
        if (entry.type == fs::file_type::regular)
        {
            if (isCorrectSuffix (entry.name))
                presetList.push_back (directory + "/" + entry.name);
        }
        else if (entry.type == fs::file_type::directory && depth < maximumFolderDepth)
        {
            // A subfolder is walked at its place in the sorted order, so its presets sit between
            // the parent's neighbouring entries. Folders at depth maximumFolderDepth are not
            // entered.
            collectPresets (directory + "/" + entry.name, depth + 1);
        }
    }
}

bool PresetManager::isCorrectSuffix (const std::string& fileName)
{
    return endsWith (fileName, suffix);
}

std::string PresetManager::getLabelText (const std::string& path)
{
    auto name = fileNameOf (path);
    const auto dottedSuffix = "." + suffix;

    if (endsWith (name, dottedSuffix))
        name.resize (name.size() - dottedSuffix.size());

    return name;
}

juce::String PresetManager::getFilePattern() { return "*." + fromBytes (suffix); }

juce::String PresetManager::getWrongFileMessage() { return "This is not a " + fromBytes (productName) + " preset!"; }

//==============================================================================
PresetManager::LoadReport PresetManager::loadPresetInternal (const std::string& path)
{
    LoadReport report;
    // IDs are gathered in getParameters order, so an index in contents.values is a position in
    // this same array and in setByFile.
    const auto& all = parameters.processor.getParameters();
    const auto parameterCount = all.size();

    std::vector<std::string> ids;
    for (auto* parameter : all)
        ids.push_back (asRanged (parameter) != nullptr ? asRanged (parameter)->getParameterID().toStdString() : std::string());

    const auto contents = presets::readPresetFile (path, productName, ids, maximumFileBytes, maximumLineBytes);
    report.statedCount = contents.statedCount;

    using Status = presets::PresetFileContents::Status;
    switch (contents.status)
    {
        case Status::cannotOpen:
            return report;

        case Status::wrongKind:
            report.status = LoadStatus::notAPreset;
            if (onWrongFileKind)
                onWrongFileKind (errorTitle, getWrongFileMessage());
            return report;

        case Status::damaged:
            // A file that can only be half read changes nothing.
            report.status = LoadStatus::damaged;
            report.line = contents.line;
            report.problem = contents.problem;
            return report;

        case Status::read:
            break;
    }

    std::vector<bool> setByFile (static_cast<std::size_t> (parameterCount), false);

    for (const auto& [index, value] : contents.values)
    {
        // The reader accepts only indices of known IDs that no earlier pair named, so each
        // parameter is set here at most once.
        all[index]->setValueNotifyingHost (value);
        setByFile[static_cast<std::size_t> (index)] = true;
        ++report.applied;
    }

    // Whatever the file leaves unset returns to its default, so a preset always gives the same
    // state, whatever was loaded before.
    for (int i = 0; i < parameterCount; ++i)
    {
        if (! setByFile[static_cast<std::size_t> (i)])
        {
            all[i]->setValueNotifyingHost (all[i]->getDefaultValue());
            ++report.defaulted;
        }
    }

    // Only a full load replaces currentLabel; every early return above keeps the previous label.
    currentLabel = getLabelText (path);
    report.status = LoadStatus::loaded;
    return report;
}

//==============================================================================
std::string PresetManager::createPresetText() const
{
    const auto& all = parameters.processor.getParameters();

    auto text = productName + "\n" + std::to_string (all.size()) + "\n";

    for (auto* parameter : all)
    {
        const auto* ranged = asRanged (parameter);
        text += (ranged != nullptr ? ranged->getParameterID().toStdString() : std::string()) + "\n";
        text += presets::formatNormalisedValue (parameter->getValue()) + "\n";
    }

    return text;
}

bool PresetManager::writePreset (const std::string& path) const
{
    // For "dir/Kick.ovb" the name is "Kick.ovb" and the temporary file is "dir/.Kick.ovb.saving".
    const auto name = fileNameOf (path);
    if (name.empty())
        return false;

    // Write beside the target and rename, so a failed write never leaves half a preset behind
    // or destroys the file it was meant to replace. The dot and the ending keep it off the list.
    const auto temporaryPath = path.substr (0, path.size() - name.size()) + "." + name + ".saving";
    const auto text = createPresetText();

    auto* file = std::fopen (temporaryPath.c_str(), "wb");
    if (file == nullptr)
        return false;

    // The flush comes before fclose, so a write error still held in the stream buffer is caught
    // before the rename.
    const auto complete = std::fwrite (text.data(), 1, text.size(), file) == text.size()
                          && std::fflush (file) == 0;
    const auto closed = std::fclose (file) == 0;

    if (complete && closed && std::rename (temporaryPath.c_str(), path.c_str()) == 0)
        return true;

    // Any failure removes the temporary file. The target is only ever replaced by the rename.
    std::remove (temporaryPath.c_str());
    return false;
}
} // namespace ombrel
