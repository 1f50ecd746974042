#include "host/HostedPlugin.h"

#include <catch2/catch.hpp>
#include <lilv/lilv.h>

#include <algorithm>
#include <vector>

using namespace host_support;

namespace
{
// LV2 declares parameters as an unordered set of patch properties, and JUCE's LV2 host lists them
// sorted by property URI, which is the plug-in URI, a colon and the parameter ID.
std::vector<CatalogueEntry> inHostOrder (std::vector<CatalogueEntry> parameters, host_support::Format format)
{
    if (format == host_support::Format::lv2)
        std::sort (parameters.begin(), parameters.end(), [] (const auto& a, const auto& b) { return a.id.compare (b.id) < 0; });

    return parameters;
}

Format formatUnderTest()
{
    return GENERATE (Format::vst3, Format::lv2);
}

/** The factory presets shipped beside the plug-in, by name, in the order the product promises:
    by name, ignoring case, numbers by value. */
juce::StringArray factoryPresetNames()
{
    juce::StringArray names;
    for (const auto& file : juce::File (SORVANTA_FACTORY_PRESET_FOLDER).findChildFiles (juce::File::findFiles, false, "*.ovb"))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

/** The normalised value a preset file stores for a parameter, or -1 when it stores none. */
float storedValue (const juce::String& presetName, const juce::String& id)
{
    juce::StringArray lines;
    lines.addLines (juce::File (SORVANTA_FACTORY_PRESET_FOLDER).getChildFile (presetName + ".ovb").loadFileAsString());
    const auto index = lines.indexOf (id);
    return index >= 2 && index + 1 < lines.size() ? lines[index + 1].getFloatValue() : -1.0f;
}

/** A parameter's value in real units as the plug-in saves it inside the host's state. */
double savedValue (Format format, juce::AudioPluginInstance& plugin, const juce::String& id)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto pluginState = pluginStateInside (format, hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    REQUIRE (xml != nullptr);
    const auto* entry = xml->getChildByAttribute ("id", id);
    REQUIRE (entry != nullptr);
    return entry->getDoubleAttribute ("value");
}

/** A short run and the message loop, as a host gives a plug-in after a change. */
void letHostCatchUp (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> silence (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 64);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

TEST_CASE ("A host sees the plug-in's name, 54 parameters in order and three buses", "[host]")
{
    const auto format = formatUnderTest();
    INFO (formatName (format));
    auto plugin = loadBuiltPlugin (format);

    CHECK (plugin->getName() == "ombrel - sorvanta");

    const auto params = pluginParameters (*plugin);
    const auto expected = inHostOrder (catalogue(), format);
    REQUIRE (params.size() == static_cast<int> (expected.size()));

    // The names, including the trailing blank of "Gate Synced Release ", arrive unchanged in both formats.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        INFO ("parameter " << i + 1 << " " << expected[i].id);
        CHECK (params[(int) i]->getName (1024) == expected[i].name);
    }

    REQUIRE (plugin->getBusCount (true) == 2);
    REQUIRE (plugin->getBusCount (false) == 1);
    CHECK (plugin->getBus (true, 0)->getName() == "Input");
    CHECK (plugin->getBus (false, 0)->getName() == "Output");
    CHECK (plugin->getBus (true, 1)->getName() == "Sidechain");
    CHECK (plugin->getMainBusNumInputChannels() == 2);
    CHECK (plugin->getMainBusNumOutputChannels() == 2);
}

TEST_CASE ("A host sees 10 ms latency after preparation", "[host]")
{
    const auto format = formatUnderTest();
    INFO (formatName (format));

    for (const auto& [rate, latency] : { std::pair { 44100.0, 441 }, std::pair { 48000.0, 480 }, std::pair { 96000.0, 960 } })
    {
        auto plugin = loadBuiltPlugin (format, rate, 256);
        plugin->prepareToPlay (rate, 256);

        INFO (rate << " Hz");
        CHECK (reportedLatency (*plugin, latency) == latency);
        plugin->releaseResources();
    }
}

TEST_CASE ("A host offers the factory presets by name as programs and selecting one loads it", "[host][programs]")
{
    const auto format = formatUnderTest();
    INFO (formatName (format));
    auto plugin = loadBuiltPlugin (format, 48000.0, 256);
    plugin->prepareToPlay (48000.0, 256);

    const auto names = factoryPresetNames();
    REQUIRE (names.size() > 1);

    juce::StringArray offered;
    for (int index = 0; index < plugin->getNumPrograms(); ++index)
        offered.add (plugin->getProgramName (index));

    // VST3 hosts take the plug-in's order; LV2 hosts order the presets of a bundle themselves.
    if (format == Format::lv2)
        offered.sortNatural();

    CHECK (offered == names);

    // Backwards, so that no program is reached by stepping from its neighbour by accident.
    for (int index = plugin->getNumPrograms(); --index >= 0;)
    {
        const auto name = plugin->getProgramName (index);
        INFO ("program " << index << " " << name);

        plugin->setCurrentProgram (index);
        letHostCatchUp (*plugin);
        CHECK (plugin->getCurrentProgram() == index);

        // Each factory preset has a threshold of its own, linear from -72 to +6 dB.
        const auto stored = storedValue (name, "threshold");
        REQUIRE (stored >= 0.0f);
        CHECK (savedValue (format, *plugin, "threshold") == Approx (-72.0 + 78.0 * stored).margin (0.01));
    }
}

TEST_CASE ("LV2 hosts file the plug-in as a gate and show its maker's homepage and address", "[host][lv2]")
{
    // A host's plug-in list, through JUCE's LV2 hosting.
    const auto description = loadBuiltPlugin (Format::lv2)->getPluginDescription();
    CHECK (description.category == "Gate Plugin");
    CHECK (description.manufacturerName == "Ombrel");

    // What lv2info and a host's about box read, straight through lilv. A missing address reads as
    // a path inside the bundle, so each must be an address of its own kind.
    const auto world = std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> (lilv_world_new(), lilv_world_free);
    const auto node = [&] (LilvNode* n) { return std::unique_ptr<LilvNode, decltype (&lilv_node_free)> (n, lilv_node_free); };

    const auto bundle = node (lilv_new_file_uri (world.get(), nullptr, SORVANTA_LV2_BUNDLE "/"));
    lilv_world_load_bundle (world.get(), bundle.get());
    const auto uri = node (lilv_new_uri (world.get(), SORVANTA_LV2_URI));
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri.get());
    REQUIRE (plugin != nullptr);

    const auto asText = [] (const LilvNode* n) { return n != nullptr ? juce::String::fromUTF8 (lilv_node_as_string (n)) : juce::String(); };
    const auto homepage = node (lilv_plugin_get_author_homepage (plugin));
    const auto email = node (lilv_plugin_get_author_email (plugin));
    const auto name = node (lilv_plugin_get_author_name (plugin));

    CHECK (asText (name.get()) == "Ombrel");
    CHECK (asText (homepage.get()).startsWith ("https://"));
    CHECK (asText (email.get()).startsWith ("mailto:"));
    CHECK (asText (email.get()).containsChar ('@'));

    const auto types = node (lilv_new_uri (world.get(), "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"));
    const auto gate = node (lilv_new_uri (world.get(), "http://lv2plug.in/ns/lv2core#GatePlugin"));
    const auto declared = std::unique_ptr<LilvNodes, decltype (&lilv_nodes_free)> (lilv_plugin_get_value (plugin, types.get()), lilv_nodes_free);
    CHECK (lilv_nodes_contains (declared.get(), gate.get()));
}
