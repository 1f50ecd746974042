/*
 * Shared helpers for the renderer's tests: synthesised test signals, audio files written and read
 * through JUCE's basic formats, the plug-in's processor run in-process over a whole buffer, and
 * measurements that compare the results. processInProcess follows a host's order: it sets
 * parameters, picks a bus layout, attaches an optional tempo play head, prepares, processes the
 * input padded with silence in blocks, then trims the latency. runJob runs the real render job, so
 * tests can set its output beside the in-process result. Failures go through Catch2's REQUIRE,
 * which ends the current test instead of returning an error. Every helper assumes the fixed rate
 * of 44100 Hz.
 */
#include "support/RenderFixture.h"

#include "core/PluginProcessor.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <optional>

using namespace ombrel::render;

namespace render_fixture
{
namespace
{
juce::AudioFormat* formatNamed (juce::AudioFormatManager& manager, const juce::String& name)
{
    // Extensions are listed with their leading dot, hence the added "."; the first registered
    // format that matches wins, and null means none does.
    for (auto* format : manager)
        if (format->getFileExtensions().contains ("." + name))
            return format;
    return nullptr;
}
} // namespace

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    // Only the tempo is filled in; every other field is left unset.
    PositionInfo info;
    info.setBpm (bpm);
    return info;
}

/** Loud decaying bursts every quarter second with quiet noise between: something a gate acts on. */
juce::AudioBuffer<float> burstsWithBleed (int channels, int length, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    // 0.25 s at 44100 Hz gives a period of 11025 samples.
    const auto period = (int) (0.25 * rate);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto sinceHit = i % period;
            // The envelope restarts each period and falls by 1/e every 1323 samples (30 ms): 0.7
            // at a hit, about 0.26 thirty milliseconds later. The sine's phase uses the absolute
            // index, so the 90 Hz tone runs on across periods.
            const auto burst = 0.7 * std::exp (-sinceHit / (0.03 * rate)) * std::sin (2.0 * juce::MathConstants<double>::pi * 90.0 * i / rate);
            // Noise is uniform within ±0.01. The generator keeps going across channels, so each
            // channel gets different noise, yet the whole buffer repeats for the same seed.
            buffer.setSample (c, i, (float) burst + 0.01f * (random.nextFloat() * 2.0f - 1.0f));
        }
    return buffer;
}

juce::AudioBuffer<float> toneBursts (int length, std::initializer_list<double> startSeconds, double burstSeconds, float amplitude)
{
    juce::AudioBuffer<float> buffer (1, length);
    // Cleared so that everything outside the bursts is silence; overlapping bursts overwrite
    // rather than add.
    buffer.clear();
    // A burst at 0.5 s lasting 0.1 s fills samples 22050 up to 26460, cut short at the buffer's
    // end.
    for (auto start : startSeconds)
        for (int i = (int) (start * rate); i < juce::jmin (length, (int) ((start + burstSeconds) * rate)); ++i)
            buffer.setSample (0, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * i / rate));
    return buffer;
}


void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, const juce::String& formatName,
                 int bits, double sampleRate)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    auto* format = formatNamed (manager, formatName);
    REQUIRE (format != nullptr);

    // A FileOutputStream on an existing file writes after its old content, so the file is removed
    // first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    REQUIRE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, (unsigned) buffer.getNumChannels(), bits, {}, 0));
    REQUIRE (writer != nullptr);
    // Released only once the writer exists, because from then on the writer owns and deletes the
    // stream; the writer finishes the file when it is destroyed at the end of this function.
    stream.release();
    REQUIRE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}


ReadAudio readAudio (const juce::File& file)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    // A reader is found by trying the formats on the stream's content, so the file's extension
    // plays no part.
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file.createInputStream())); // by content
    REQUIRE (reader != nullptr);

    ReadAudio result;
    result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    result.sampleRate = reader->sampleRate;
    result.bits = (int) reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    result.formatName = reader->getFormatName();
    return result;
}

/** The processor run in-process on whole buffers, block by block as a host would, with its
    latency flushed by silence and, unless kept, removed from the front. */
juce::AudioBuffer<float> processInProcess (const juce::AudioBuffer<float>& input,
                                           const juce::AudioBuffer<float>* sidechain,
                                           const std::vector<std::pair<juce::String, float>>& realValues,
                                           std::optional<double> tempo,
                                           bool keepLatency,
                                           int blockSize)
{
    ombrel::BrimvaleAudioProcessor processor;
    for (const auto& [id, value] : realValues)
    {
        auto* parameter = processor.mParameters.getParameter (id);
        REQUIRE (parameter != nullptr);
        // The values come in each parameter's own units and are converted to the normalised 0..1
        // range that the host path takes.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    const auto mainChannels = input.getNumChannels();
    const auto sideChannels = sidechain != nullptr ? sidechain->getNumChannels() : 0;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (mainChannels));
    // The second input bus is present but disabled when there is no side-chain.
    layout.inputBuses.add (sidechain != nullptr ? juce::AudioChannelSet::canonicalChannelSet (sideChannels) : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (mainChannels));
    REQUIRE (processor.setBusesLayout (layout));

    // The play head lives in this optional for the whole run; it is detached before the function
    // returns, so the processor never keeps a pointer to it once it is gone.
    std::optional<TestPlayHead> playHead;
    if (tempo)
        playHead.emplace (*tempo);
    processor.setPlayHead (playHead ? &*playHead : nullptr);
    processor.prepareToPlay (rate, blockSize);

    // Read after prepareToPlay, from which the processing below takes its settings.
    const auto latency = processor.getLatencySamples();
    const auto length = input.getNumSamples();
    // Main channels come first, then side-chain channels, lengthened by the latency in silence:
    // stereo plus stereo with 1000 samples and a latency of 64 gives 4 channels of 1064.
    juce::AudioBuffer<float> whole (mainChannels + sideChannels, length + latency);
    whole.clear();
    for (int c = 0; c < mainChannels; ++c)
        whole.copyFrom (c, 0, input, c, 0, length);
    for (int c = 0; c < sideChannels; ++c)
        whole.copyFrom (mainChannels + c, 0, *sidechain, c, 0, juce::jmin (sidechain->getNumSamples(), length + latency));

    juce::MidiBuffer midi;
    for (int position = 0; position < whole.getNumSamples(); position += blockSize)
    {
        // The block points into `whole`'s own memory, so processing writes back in place. 1064
        // samples in blocks of 512 run as 512, 512 and 40.
        juce::AudioBuffer<float> block (whole.getArrayOfWritePointers(), whole.getNumChannels(), position,
                                        juce::jmin (blockSize, whole.getNumSamples() - position));
        processor.processBlock (block, midi);
    }
    processor.setPlayHead (nullptr);

    // Dropping the latency from the front aligns the output with the input: 1064 - 64 leaves 1000
    // samples.
    const auto dropped = keepLatency ? 0 : latency;
    juce::AudioBuffer<float> output (mainChannels, whole.getNumSamples() - dropped);
    for (int c = 0; c < mainChannels; ++c)
        output.copyFrom (c, 0, whole, c, dropped, output.getNumSamples());
    return output;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    REQUIRE (a.getNumChannels() == b.getNumChannels());
    REQUIRE (a.getNumSamples() == b.getNumSamples());
    auto largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

double rmsDecibels (const juce::AudioBuffer<float>& buffer, double fromSeconds, double toSeconds)
{
    const auto from = (int) (fromSeconds * rate), to = (int) (toSeconds * rate);
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = from; i < to; ++i)
            sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
    // Mean square over all channels, in decibels against a full scale of 1.0. The tiny offset
    // keeps silence finite at about -300 dB instead of minus infinity.
    return 10.0 * std::log10 (sum / ((to - from) * buffer.getNumChannels()) + 1.0e-30);
}

juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Files only, and only directly inside the folder.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        names.add (file.getFileName());
    // A case-sensitive sort.
    names.sort (false);
    return names;
}

RenderJob::Result runJob (const RenderJobSettings& settings, const RenderJob::Hooks& hooks)
{
    AudioFiles files;
    // A fresh file set and job each call, so runs share no state.
    RenderJob job (files);
    return job.run (settings, hooks);
}
} // namespace render_fixture
