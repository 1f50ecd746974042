/*
 * Loads the built plug-in through JUCE's VST3 or LV2 hosting and gives the host tests what they
 * build on: finding a parameter by ID, reading the reported latency, and moving the plug-in's own
 * state bytes out of and back into the state the host saves. An ID is matched to a hosted
 * parameter through a fixed catalogue that pairs each ID with the name the host lists. The state
 * helpers know each wrapper's layout: for VST3, a base64 IComponent element whose chunk ends in a
 * trailer; for LV2, a base64 literal in Turtle text. Failed lookups stop the test through Catch's
 * REQUIRE and FAIL.
 */
#include "host/HostedPlugin.h"

#include <catch2/catch.hpp>

#include <cmath>

namespace host_support
{
// Every format other than vst3 is named LV2.
const char* formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

// Returns a ready instance or stops the test: the bundle must yield exactly one plug-in type and
// that type must instantiate, with the creation error attached to the failure.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (Format format, double sampleRate, int blockSize)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::OwnedArray<juce::PluginDescription> types;

    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        pluginFormat->findAllTypesForFile (types, SORVANTA_VST3_BUNDLE);
    }
    else
    {
        // JUCE's LV2 host only knows bundles it has scanned.
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        const auto bundleFolder = juce::File (SORVANTA_LV2_BUNDLE).getParentDirectory();
        // Scans the bundle's folder recursively; the type is then looked up by the plug-in's URI
        // instead of by a file path.
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (bundleFolder.getFullPathName()), true, false);
        pluginFormat->findAllTypesForFile (types, SORVANTA_LV2_URI);
    }

    INFO ("bundle of format " << formatName (format));
    // Both no match and several matches fail here.
    REQUIRE (types.size() == 1);

    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    INFO (error);
    REQUIRE (instance != nullptr);
    return instance;
}

// The host's list, minus the bypass parameter and the VST3 program parameter.
juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance)
{
    // JUCE's VST3 wrapper lists the programs as one more parameter, with the ID 'prst'.
    const juce::String vst3ProgramParameterId (0x70727374);
    juce::Array<juce::AudioProcessorParameter*> result;

    for (auto* p : instance.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        // A parameter that is not a HostedAudioProcessorParameter has no ID to compare, so it is
        // kept unless it is the bypass.
        if (p != instance.getBypassParameter() && (hosted == nullptr || hosted->getParameterID() != vst3ProgramParameterId))
            result.add (p);
    }

    return result;
}

const std::vector<CatalogueEntry>& catalogue()
{
    // Built once, on the first call. The two arrays are paired by index, and a name must equal the
    // host's listed name character for character.
    static const auto entries = []
    {
        const juce::StringArray ids { "sidechainToggle", "curve", "transients", "transientsOn", "debleed", "inputGain", "spike",
                                      "lookahead", "threshold", "return", "floor", "attack", "hold", "release", "releaseSync",
                                      "syncSwitch", "flip", "outputClipType", "fat", "punch", "speed", "duration", "outputGain",
                                      "lpAmount", "lpFreq", "lpRelease", "hpAmount", "hpFreq", "hpRelease", "sidechainListen" };
        const juce::StringArray names { "Macro Side-chain on", "Macro Curve Style", "Macro Dynamics Amount", "Macro Dynamics on",
                                        "Macro Debleed on", "Input Gain", "Input Spike", "Gate Lookahead", "Gate Threshold",
                                        "Gate Return", "Gate Floor", "Gate Attack", "Gate Hold", "Gate Release",
                                        "Gate Synced Release ", "Gate Sync Release On", "Gate Flip", "Transients Clip Type",
                                        "Dynamics Fat Amount", "Dynamics Punch Amount", "Dynamics Fat Attack",
                                        "Dynamics Fat Duration", "Dynamics Output Gain", "Debleed LP Mode", "Debleed LP Amount",
                                        "Debleed LP Release", "Debleed HP Mode", "Debleed HP Amount", "Debleed HP Release",
                                        "Sidechain Listen" };

        std::vector<CatalogueEntry> result;
        // Indexes names by the size of ids, so names needs at least as many entries.
        for (int i = 0; i < ids.size(); ++i)
            result.push_back ({ ids[i], names[i] });

        // Adds 6 × 4 = 24 filter entries after the fixed ones; node 2 with kind Freq gives the ID
        // "filterFreq2" and the name "Filter 2 - Frequency".
        for (int node = 0; node < 6; ++node)
            for (const juce::String kind : { "Type", "Freq", "Gain", "Qual" })
            {
                const auto longKind = kind == "Freq" ? "Frequency" : kind == "Qual" ? "Quality" : kind;
                result.push_back ({ "filter" + kind + juce::String (node), "Filter " + juce::String (node) + " - " + longKind });
            }

        return result;
    }();

    return entries;
}

// Goes from ID to catalogue name to the host parameter with that name; the 1024-character limit
// keeps getName from shortening it. An unknown ID or an unlisted name fails the test, and the
// throw after FAIL only lets the function end without a return value.
juce::AudioProcessorParameter& parameterWithId (juce::AudioPluginInstance& instance, const juce::String& id)
{
    const auto& entries = catalogue();
    const auto entry = std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.id == id; });
    INFO ("parameter " << id);
    REQUIRE (entry != entries.end());

    for (auto* p : pluginParameters (instance))
        if (p->getName (1024) == entry->name)
            return *p;

    FAIL ("the host does not show the parameter");
    throw std::logic_error ("unreachable");
}

// For example, 44100 × the factor is about 441.00003, which truncates to 441.
int expectedLatency (double sampleRate)
{
    // A factor a hair above 0.01 (a float value), so that whole-millisecond rates give whole
    // sample counts rather than one sample less.
    return static_cast<int> (sampleRate * 0.010000000707805157);
}

int reportedLatency (juce::AudioPluginInstance& instance, int expected)
{
    // A block of zero samples makes one processing call with no audio. The message loop is then
    // turned for up to 100 × 10 ms until the latency equals expected; whatever is reported at that
    // point is returned, so a mismatch reaches the caller's check.
    juce::AudioBuffer<float> empty (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), 0);
    juce::MidiBuffer midi;
    instance.processBlock (empty, midi);

    for (int attempt = 0; attempt < 100 && instance.getLatencySamples() != expected; ++attempt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return instance.getLatencySamples();
}

namespace
{
    // JUCE's VST3 component chunk: the plug-in's bytes, then eight zero bytes, the wrapper's own
    // data, its size as a 64-bit integer and this marker.
    const juce::String vst3TrailerMarker ("JUCEPrivateData");

    // The host state is JUCE's binary-wrapped XML. The result is empty when it does not parse or
    // has no IComponent element.
    juce::MemoryBlock vst3ComponentChunk (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock chunk;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                chunk.fromBase64Encoding (component->getAllSubText());

        return chunk;
    }

    // Reading back from the end: the marker, 8 bytes of private size, the private data, then 8
    // zero bytes before the plug-in's bytes. With a 15-character marker, a size of 100 and a
    // private size of 20, the plug-in part is 100 − 15 − 16 − 20 = 49 bytes. A chunk without the
    // marker is returned unchanged, and a non-positive result gives an empty block.
    juce::MemoryBlock withoutVst3Trailer (const juce::MemoryBlock& chunk)
    {
        const auto markerSize = (size_t) vst3TrailerMarker.length();
        const auto size = chunk.getSize();

        if (size < markerSize + 16 || juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + size - markerSize, (int) markerSize) != vst3TrailerMarker)
            return chunk;

        juce::int64 privateSize = 0;
        // The size is copied as raw bytes, so it is read in the machine's byte order.
        chunk.copyTo (&privateSize, (int) (size - markerSize - 8), 8);
        const auto pluginSize = (juce::int64) size - (juce::int64) markerSize - 16 - privateSize;
        return pluginSize > 0 ? juce::MemoryBlock (chunk.getData(), (size_t) pluginSize) : juce::MemoryBlock();
    }

    // JUCE's LV2 wrapper stores the plug-in's bytes as one base64 string literal in the Turtle text
    // the host saves, under its own state property.
    juce::Range<int> lv2StateLiteral (const juce::String& turtle)
    {
        // Takes the first "StateString", then the text between the next two double quotes. The
        // range is empty when the property or a quote is missing.
        const auto property = turtle.indexOf ("StateString");
        if (property < 0)
            return {};

        const auto open = turtle.indexOf (property, "\"");
        const auto close = open < 0 ? -1 : turtle.indexOf (open + 1, "\"");
        return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
    }
} // namespace

// The result is empty when no plug-in bytes are found.
juce::MemoryBlock pluginStateInside (Format format, const juce::MemoryBlock& hostState)
{
    if (format == Format::vst3)
        return withoutVst3Trailer (vst3ComponentChunk (hostState));

    const auto turtle = hostState.toString();
    const auto literal = lv2StateLiteral (turtle);
    juce::MemoryBlock result;
    if (! literal.isEmpty())
        result.fromBase64Encoding (turtle.substring (literal.getStart(), literal.getEnd()));
    return result;
}

// The reverse of pluginStateInside: everything else in the host state stays as it was. For VST3
// the IComponent text becomes the new bytes with no wrapper trailer; for LV2 the literal is
// replaced in place. A host state without that place fails the test.
juce::MemoryBlock withPluginState (Format format, const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginState)
{
    juce::MemoryBlock result;

    if (format == Format::vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        REQUIRE (xml != nullptr);
        auto* component = xml->getChildByName ("IComponent");
        REQUIRE (component != nullptr);
        component->deleteAllChildElements();
        component->addTextElement (pluginState.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    const auto turtle = hostState.toString();
    const auto literal = lv2StateLiteral (turtle);
    REQUIRE_FALSE (literal.isEmpty());
    const auto replaced = turtle.replaceSection (literal.getStart(), literal.getLength(), pluginState.toBase64Encoding());
    result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return result;
}

namespace
{
    std::unique_ptr<juce::XmlElement> stateXml (const juce::MemoryBlock& pluginState)
    {
        return juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    }
} // namespace

// Returns an empty string on a match, otherwise a description of the first difference found.
juce::String stateDifference (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& expectedPluginState)
{
    const auto actual = stateXml (pluginState);
    const auto expected = stateXml (expectedPluginState);
    if (actual == nullptr || expected == nullptr)
        return "a state does not parse";

    // The counts are compared first because the loop walks only the expected entries, so surplus
    // actual entries would otherwise pass.
    if (actual->getTagName() != expected->getTagName() || actual->getNumChildElements() != expected->getNumChildElements())
        return "different roots or numbers of entries";

    for (auto* expectedChild : expected->getChildIterator())
    {
        if (expectedChild->hasTagName ("PARAM"))
        {
            const auto id = expectedChild->getStringAttribute ("id");
            const auto* actualChild = actual->getChildByAttribute ("id", id);
            if (actualChild == nullptr)
                return id + " is missing";

            const auto a = (float) actualChild->getDoubleAttribute ("value");
            const auto e = (float) expectedChild->getDoubleAttribute ("value");
            // Relative tolerance: for an expected value of 2000, values up to 0.002 away pass;
            // below 1 the bound stays at 1e-6.
            if (std::abs (a - e) > 1.0e-6f * juce::jmax (1.0f, std::abs (e)))
                return id + " is " + juce::String (a) + " instead of " + juce::String (e);
        }
        else
        {
            const auto* actualChild = actual->getChildByName (expectedChild->getTagName());
            // Other entries are matched by tag name and must be equivalent with attribute order
            // counting.
            if (actualChild == nullptr || ! actualChild->isEquivalentTo (expectedChild, false))
                return expectedChild->getTagName() + " differs";
        }
    }

    return {};
}

// Checks only the first numChannels channels, and no more than the buffer holds.
bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels)
{
    for (int ch = 0; ch < juce::jmin (numChannels, buffer.getNumChannels()); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}
} // namespace host_support
