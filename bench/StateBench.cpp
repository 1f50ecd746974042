#include "core/PluginProcessor.h"
#include "core/SavedState.h"

#include <benchmark/benchmark.h>

#include <string>

// Restoring and saving a host's state: a normal saved state beside the costliest one the reader
// accepts (as big and as crowded as its bounds allow) and a hostile one far beyond them.
namespace
{
juce::MemoryBlock wrap (const std::string& text)
{
    juce::MemoryBlock block;
    const auto length = static_cast<juce::uint32> (text.size());
    const char header[] = { 'V', 'C', '2', '!', (char) (length & 0xff), (char) ((length >> 8) & 0xff),
                            (char) ((length >> 16) & 0xff), (char) ((length >> 24) & 0xff) };
    block.append (header, sizeof (header));
    block.append (text.data(), text.size());
    block.append ("\0", 1);
    return block;
}

juce::MemoryBlock normalState()
{
    ombrel::BrimvaleAudioProcessor processor;
    auto* threshold = processor.mParameters.getParameter ("threshold");
    threshold->setValueNotifyingHost (0.3f);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** A normal state's entries, then unknown elements crowded with attributes, up to every bound. */
juce::MemoryBlock largestAcceptedState()
{
    namespace limits = ombrel::saved_state::limits;

    const auto normal = normalState();
    std::string text (static_cast<const char*> (normal.getData()) + 8, normal.getSize() - 9);
    const auto rootEnd = text.rfind ("</");
    std::string closing = text.substr (rootEnd);
    text.resize (rootEnd);

    std::string crowded = "<x";
    for (size_t i = 1; i < limits::maximumAttributes; ++i)
        crowded += " a" + std::to_string (i) + "=\"&amp;\"";
    crowded += "><y/></x>";

    int elements = 60;
    while (text.size() + crowded.size() + closing.size() <= limits::maximumTextBytes && elements + 2 <= limits::maximumElements)
    {
        text += crowded;
        elements += 2;
    }

    return wrap (text + closing);
}

/** The kind of state that took minutes: a hundred thousand attributes on the root. */
juce::MemoryBlock hostileState()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters";
    for (int i = 0; i < 100000; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return wrap (text + "/>");
}

const juce::MemoryBlock& stateFor (int which)
{
    static const juce::MemoryBlock states[] = { normalState(), largestAcceptedState(), hostileState() };
    return states[which];
}

const char* const stateNames[] = { "normal", "largest accepted", "hostile (refused)" };
} // namespace

static void BM_StateRestore (benchmark::State& state)
{
    const auto& data = stateFor (static_cast<int> (state.range (0)));
    const auto accepted = ombrel::saved_state::readXml (data.getData(), static_cast<int> (data.getSize())) != nullptr;
    if (accepted != (state.range (0) != 2))
        state.SkipWithError ("the reader does not treat this state as the benchmark expects");

    ombrel::BrimvaleAudioProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));

    state.SetLabel (std::string (stateNames[state.range (0)]) + ", " + std::to_string (data.getSize() / 1024) + " KiB");
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (data.getSize()));
}
BENCHMARK (BM_StateRestore)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

// Saving after the restore: what the largest accepted state leaves behind costs what a normal one does.
static void BM_StateSaveAfterRestore (benchmark::State& state)
{
    const auto& data = stateFor (static_cast<int> (state.range (0)));
    ombrel::BrimvaleAudioProcessor processor;
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));

    juce::MemoryBlock saved;
    for (auto _ : state)
    {
        saved.reset();
        processor.getStateInformation (saved);
    }

    state.SetLabel (std::string ("after ") + stateNames[state.range (0)] + ", saves " + std::to_string (saved.getSize() / 1024) + " KiB");
}
BENCHMARK (BM_StateSaveAfterRestore)->DenseRange (0, 1)->Unit (benchmark::kMicrosecond);
