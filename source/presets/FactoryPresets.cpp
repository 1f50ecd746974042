#include "presets/FactoryPresets.h"

#include "core/PluginProcessor.h"
#include "presets/PresetManager.h"
#include "presets/PresetOrder.h"
#include "presets/PresetText.h"

#include <algorithm>
#include <optional>

namespace ombrel::presets
{
namespace
{
    // Equaliser node filter types, as indexed by "filterTypeN".
    constexpr float lowPass = 0, lowShelf = 1, peak = 2, highPass = 4;
    constexpr float off = 0, on = 1;
    constexpr float soft = 0, medium = 1, heavy = 2;       // debleed modes
    constexpr float clipAuto = 1;                           // output clip type
    constexpr float eighth = 7;                             // "1/8" in the sync divisions

    // Levels: a track recorded as usual (peaking around -3 dBFS) must not reach full scale, and
    // the first milliseconds of each hit keep their level. Fat lifts every onset by up to
    // 24 dB x fat x amount, so presets that use it take that back with the output gain: the
    // onset stays, the body comes out tighter. Punch lifts the body after the onset. Lookahead
    // opens the gate before the onset (the 10 ms latency is paid anyway); only the flipped
    // preset, which ducks instead of opening, keeps none so that the hit passes before the dip.
    std::vector<FactoryPreset> buildFactoryPresets()
    {
        return {
            { "Kick Tight",
              { { "threshold", -20 }, { "return", 4 }, { "floor", -60 }, { "lookahead", 4 },
                { "attack", 0.5f }, { "hold", 40 }, { "release", 120 }, { "curve", 80 }, { "spike", 25 },
                { "transientsOn", on }, { "transients", 100 }, { "punch", 30 }, { "fat", 20 }, { "speed", 30 }, { "duration", 25 },
                { "outputGain", -4.8f }, { "outputClipType", clipAuto },
                { "debleed", on }, { "lpAmount", medium }, { "lpFreq", 35 }, { "lpRelease", 80 }, { "hpFreq", 0 },
                // Key on the kick's body only: snare and hats barely reach the detector.
                { "filterType0", highPass }, { "filterFreq0", 30 },
                { "filterType1", peak }, { "filterFreq1", 70 }, { "filterGain1", 6 }, { "filterQual1", 1 },
                { "filterType5", lowPass }, { "filterFreq5", 180 } } },

            { "Snare Hat Bleed",
              { { "threshold", -18 }, { "return", 6 }, { "floor", -45 }, { "lookahead", 3 },
                { "attack", 0.2f }, { "hold", 60 }, { "release", 180 }, { "curve", 90 }, { "spike", 35 },
                { "transientsOn", on }, { "transients", 100 }, { "punch", 25 }, { "fat", 15 }, { "speed", 40 }, { "duration", 20 },
                { "outputGain", -3.2f }, { "outputClipType", clipAuto },
                // Closing sweeps a heavy low-pass down over the hi-hat's fizz.
                { "debleed", on }, { "lpAmount", heavy }, { "lpFreq", 55 }, { "lpRelease", 120 }, { "hpFreq", 10 }, { "hpRelease", 100 },
                { "filterType0", highPass }, { "filterFreq0", 140 },
                { "filterType2", peak }, { "filterFreq2", 220 }, { "filterGain2", 6 }, { "filterQual2", 1.4f },
                { "filterType4", peak }, { "filterFreq4", 8000 }, { "filterGain4", -12 }, { "filterQual4", 0.8f },
                { "filterType5", lowPass }, { "filterFreq5", 3500 } } },

            { "Toms Ring",
              { { "threshold", -26 }, { "return", 8 }, { "floor", -50 }, { "lookahead", 4 },
                { "attack", 1 }, { "hold", 120 }, { "release", 450 }, { "curve", 70 }, { "spike", 15 },
                // The ring, not the stick: punch on the body, no fat on the onset.
                { "transientsOn", on }, { "transients", 100 }, { "punch", 10 }, { "speed", 20 }, { "duration", 50 },
                { "outputGain", -0.5f }, { "outputClipType", clipAuto },
                { "debleed", on }, { "lpAmount", medium }, { "lpFreq", 30 }, { "lpRelease", 200 },
                { "filterType0", highPass }, { "filterFreq0", 60 },
                { "filterType2", peak }, { "filterFreq2", 150 }, { "filterGain2", 5 }, { "filterQual2", 1 },
                { "filterType5", lowPass }, { "filterFreq5", 1500 } } },

            { "Hi-Hat Clean",
              { { "threshold", -30 }, { "return", 3 }, { "floor", -24 }, { "lookahead", 2 },
                { "attack", 0.1f }, { "hold", 15 }, { "release", 60 }, { "curve", 100 }, { "spike", 40 },
                { "transientsOn", on }, { "transients", 60 }, { "punch", 10 },
                { "outputClipType", clipAuto },
                // Opening sweeps a heavy high-pass away from the kick and snare thump underneath.
                { "debleed", on }, { "lpFreq", 0 }, { "hpAmount", heavy }, { "hpFreq", 50 }, { "hpRelease", 80 },
                { "filterType0", highPass }, { "filterFreq0", 5000 },
                { "filterType1", lowShelf }, { "filterFreq1", 200 }, { "filterGain1", -12 } } },

            { "Overheads Duck Flip",
              // Flipped: the cymbals dip a little under each loud hit instead of opening with it.
              { { "flip", on }, { "threshold", -16 }, { "return", 4 }, { "floor", -8 }, { "lookahead", 0 },
                { "attack", 2 }, { "hold", 30 }, { "release", 250 }, { "curve", 50 }, { "spike", 20 },
                { "transientsOn", off }, { "debleed", off },
                { "filterType0", highPass }, { "filterFreq0", 80 },
                { "filterType5", lowPass }, { "filterFreq5", 6000 } } },

            { "Room Synced Eighth",
              // The room closes over one eighth note at the host's tempo.
              { { "syncSwitch", on }, { "releaseSync", eighth }, { "threshold", -28 }, { "return", 6 }, { "floor", -30 },
                { "lookahead", 4 }, { "attack", 3 }, { "hold", 20 }, { "release", 200 }, { "curve", 60 },
                { "transientsOn", on }, { "transients", 100 }, { "punch", 10 }, { "speed", 20 }, { "duration", 30 },
                { "outputGain", -0.5f }, { "outputClipType", clipAuto }, { "debleed", off } } },

            { "Side-chain Keyed",
              // Opens from the side-chain input (a trigger track or a close mic), not from its own signal.
              { { "sidechainToggle", on }, { "threshold", -24 }, { "return", 6 }, { "floor", -80 }, { "lookahead", 5 },
                { "attack", 0.5f }, { "hold", 50 }, { "release", 200 }, { "curve", 85 }, { "spike", 10 },
                { "transientsOn", off }, { "debleed", off } } },

            { "Debleed Heavy",
              // A shallow gate: the sweeping filters do most of the bleed removal.
              { { "threshold", -22 }, { "return", 5 }, { "floor", -18 }, { "lookahead", 3 },
                { "attack", 0.5f }, { "hold", 30 }, { "release", 150 }, { "curve", 90 }, { "spike", 20 },
                // A touch of fat gives back the top of the onset that the open low-pass sweep dulls.
                { "transientsOn", on }, { "transients", 100 }, { "punch", 20 }, { "fat", 5 },
                { "outputClipType", clipAuto },
                { "debleed", on }, { "lpAmount", heavy }, { "lpFreq", 80 }, { "lpRelease", 60 },
                { "hpAmount", heavy }, { "hpFreq", 60 }, { "hpRelease", 60 } } },

            { "Percussion Natural",
              { { "threshold", -32 }, { "return", 10 }, { "floor", -20 }, { "lookahead", 3 },
                { "attack", 2 }, { "hold", 80 }, { "release", 300 }, { "curve", 40 },
                { "transientsOn", on }, { "transients", 50 }, { "fat", 10 },
                { "outputGain", -0.6f }, { "outputClipType", clipAuto },
                { "debleed", on }, { "lpAmount", soft }, { "lpFreq", 20 }, { "hpAmount", soft }, { "hpFreq", 20 } } },
        };
    }
} // namespace

const std::vector<FactoryPreset>& factoryPresets()
{
    static const auto presets = []
    {
        auto all = buildFactoryPresets();
        std::sort (all.begin(), all.end(), [] (const FactoryPreset& a, const FactoryPreset& b)
                   { return comesBefore (a.name.toStdString(), b.name.toStdString()); });
        return all;
    }();

    return presets;
}

juce::Result applyFactorySettings (const FactoryPreset& preset, juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& setting : preset.settings)
        if (parameters.getParameter (setting.id) == nullptr)
            return juce::Result::fail (preset.name + ": no parameter \"" + setting.id + "\"");

    const auto settingFor = [&] (const juce::String& id)
    {
        const auto found = std::find_if (preset.settings.begin(), preset.settings.end(), [&] (const auto& s) { return s.id == id; });
        return found != preset.settings.end() ? std::optional<float> (found->value) : std::nullopt;
    };

    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto setting = ranged != nullptr ? settingFor (ranged->getParameterID()) : std::nullopt;
        const auto value = setting ? ranged->convertTo0to1 (*setting) : parameter->getDefaultValue();

        // Through the text of a preset file, so that a program and its file give the same values.
        parameter->setValueNotifyingHost (parseNormalisedValue (formatNormalisedValue (value)).value_or (value));
    }

    return juce::Result::ok();
}

juce::Result writeFactoryPresets (const juce::File& folder)
{
    if (! folder.isDirectory())
        return juce::Result::fail ("no folder " + folder.getFullPathName());

    for (const auto& preset : factoryPresets())
    {
        BrimvaleAudioProcessor processor;

        const auto applied = applyFactorySettings (preset, processor.mParameters);
        if (applied.failed())
            return applied;

        PresetManager manager (processor, folder.getFullPathName().toStdString());
        const auto file = folder.getChildFile (preset.name + "." + juce::String (PresetManager::suffix));

        if (! manager.savePreset (file.getFullPathName().toStdString()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());
    }

    return juce::Result::ok();
}
} // namespace ombrel::presets
