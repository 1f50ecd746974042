/*
 * Renders one input file through the processor offline, block by block. render checks the channel
 * counts, calls prepare to set the bus layout and non-realtime mode, and installs a fixed-tempo
 * play head when a tempo is given. Each block is read from the input and side-chain by readBlock,
 * fed to the analysis, copied into one buffer (main channels first, then side-chain), processed,
 * and has its gate gain recorded. Its latency-trimmed part is then written and progress reported.
 * Cancellation is polled before each block, and every exit from the loop clears the play head and
 * releases the processor.
 */
#include "render/OfflineRenderer.h"

#include "core/PluginProcessor.h"
#include "render/NumberText.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace ombrel::render
{
juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    // Only the tempo and the playing flag are set; every other field stays unset.
    PositionInfo position;
    position.setBpm (tempo);
    position.setIsPlaying (true);
    return position;
}

juce::int64 OfflineRenderer::outputLength (juce::int64 inputLength, int latencySamples, bool keepLatency) noexcept
{
    // Worked numbers: 48000 input frames with 256 latency give 48256 when kept, else 48000, the
    // leading latency being dropped.
    return keepLatency ? inputLength + latencySamples : inputLength;
}

juce::Result OfflineRenderer::prepare (BrimvaleAudioProcessor& processor, int mainChannels, int sidechainChannels,
                                       double sampleRate, int blockSize)
{
    if (mainChannels < 1 || mainChannels > 2)
        return juce::Result::fail ("has " + juce::String (mainChannels) + " channels; sorvanta renders mono or stereo");
    if (sidechainChannels < 0 || sidechainChannels > 2)
        return juce::Result::fail ("the side-chain has " + juce::String (sidechainChannels) + " channels; it must be mono or stereo");

    // One channel gives mono and two give stereo; the output bus matches the main input.
    const auto mainSet = juce::AudioChannelSet::canonicalChannelSet (mainChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (mainSet);
    // The side-chain is the second input bus, disabled when there is none.
    layout.inputBuses.add (sidechainChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (sidechainChannels)
                                                 : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (mainSet);

    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor does not take this channel layout");

    // Non-realtime mode and the rate and block size are set before prepareToPlay.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return juce::Result::ok();
}

namespace
{
    /** Pointers to the channels of a buffer from a sample offset on. */
    struct ChannelPointers
    {
        ChannelPointers (juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels, int offset)
        {
            // At most two channels fit pointers; prepare rejects more than two before any block is
            // built.
            for (int c = 0; c < numChannels; ++c)
                pointers[c] = buffer.getWritePointer (firstChannel + c, offset);
        }

        float* pointers[2] {};
    };

    /** Reads up to numSamples from the reader at `position` into the scratch; what lies beyond the
        reader's end stays silent. The samples that came from the file, or the reason they could
        not be read as audio. */
    std::variant<int, juce::String> readBlock (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& scratch, juce::int64 position, int numSamples)
    {
        scratch.clear();
        // Worked numbers: a 1000-frame file read at 960 for 64 gives 40 samples; the other 24 stay
        // silent from the clear. At or past the end, 0 samples.
        const auto available = static_cast<int> (std::clamp<juce::int64> (reader.lengthInSamples - position, 0, numSamples));

        if (available > 0 && ! reader.read (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), position, available))
            return "damaged: it ends at " + secondsText (position, reader.sampleRate) + ", before the "
                   + secondsText (reader.lengthInSamples, reader.sampleRate) + " its header promises (cut short, or cut while rendering)";

        // NaN or infinity would run through every filter's state and the rest of the render.
        for (int c = 0; c < scratch.getNumChannels(); ++c)
            for (int i = 0; i < available; ++i)
                if (! std::isfinite (scratch.getSample (c, i)))
                    return "damaged: holds a sample that is not a number (NaN or infinite) at " + secondsText (position + i, reader.sampleRate);

        // Only a count of samples that came from the file is returned, so the caller can tell file
        // audio from padding.
        return available;
    }
} // namespace

OfflineRenderer::Result OfflineRenderer::render (BrimvaleAudioProcessor& processor,
                                                 juce::AudioFormatReader& input,
                                                 juce::AudioFormatReader* sidechain,
                                                 juce::AudioFormatWriter& output,
                                                 const Options& options)
{
    Result result;
    // A block size of at least 1 keeps the loop advancing.
    const auto blockSize = juce::jmax (1, options.blockSize);
    const auto mainChannels = static_cast<int> (input.numChannels);
    const auto sideChannels = sidechain != nullptr ? static_cast<int> (sidechain->numChannels) : 0;

    // Checked before the processor is prepared, so a mismatch leaves it untouched.
    if (static_cast<int> (output.getNumChannels()) != mainChannels)
    {
        result.error = "the output has a different channel count from the input";
        return result;
    }

    if (const auto prepared = prepare (processor, mainChannels, sideChannels, input.sampleRate, blockSize); prepared.failed())
    {
        result.error = prepared.getErrorMessage();
        return result;
    }

    // The play head lives on this stack, so it is detached before render returns.
    std::optional<FixedTempoPlayHead> playHead;
    if (options.tempo)
        playHead.emplace (*options.tempo);
    processor.setPlayHead (playHead ? &*playHead : nullptr);

    const auto latency = processor.getLatencySamples();
    const auto inputLength = input.lengthInSamples;
    const auto totalLength = inputLength + latency; // the latency's worth of silence flushes the tail
    const auto dropped = options.keepLatency ? 0 : latency;
    const auto outputLength = OfflineRenderer::outputLength (inputLength, latency, options.keepLatency);

    result.latencySamples = latency;
    result.analysis = std::make_unique<RenderAnalysis> (inputLength, outputLength, input.sampleRate);
    auto& analysis = *result.analysis;
    auto& gate = processor.getGateProcessor();

    juce::AudioBuffer<float> mainScratch (mainChannels, blockSize);
    // At least one channel, so the scratch is valid with no side-chain; it is then never read.
    juce::AudioBuffer<float> sideScratch (juce::jmax (1, sideChannels), blockSize);
    juce::AudioBuffer<float> buffer (mainChannels + sideChannels, blockSize);
    juce::MidiBuffer midi;

    result.outcome = Outcome::finished;

    for (juce::int64 position = 0; position < totalLength; position += blockSize)
    {
        // A cancelled render stops between blocks and leaves the output partly written.
        if (options.cancel != nullptr && options.cancel->load())
        {
            result.outcome = Outcome::cancelled;
            break;
        }

        const auto numSamples = static_cast<int> (std::min<juce::int64> (blockSize, totalLength - position));
        // The final block may be shorter; the buffer shrinks without reallocating.
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        buffer.clear();

        const auto fromInput = readBlock (input, mainScratch, position, numSamples);
        // Without a side-chain, the block counts as 0 samples read.
        const auto fromSidechain = sidechain != nullptr ? readBlock (*sidechain, sideScratch, position, numSamples) : std::variant<int, juce::String> { 0 };

        // Both reads are checked; when both fail, the side-chain's reason, checked second, is the
        // one kept.
        for (const auto& [read, source] : { std::pair { &fromInput, Source::input }, std::pair { &fromSidechain, Source::sidechain } })
        {
            if (const auto* reason = std::get_if<juce::String> (read))
            {
                result.outcome = Outcome::failed;
                result.error = *reason;
                result.failedFile = source;
            }
        }
        if (result.outcome == Outcome::failed)
            break;

        // Only the samples from the file reach the analysis, not the silence that flushes the
        // tail.
        analysis.addInput (position, mainScratch.getArrayOfReadPointers(), mainChannels, std::get<int> (fromInput));
        for (int c = 0; c < mainChannels; ++c)
            buffer.copyFrom (c, 0, mainScratch, c, 0, numSamples);
        for (int c = 0; c < sideChannels; ++c)
            buffer.copyFrom (mainChannels + c, 0, sideScratch, c, 0, numSamples);

        processor.processBlock (buffer, midi);

        // The gain at processing position n reaches the output lookahead samples later and
        // then waits out the compensation delay: output position n - lookahead + latency.
        if (! gate.isListening() && gate.getNumLevelSamples() == numSamples)
            analysis.addGain (position - gate.getLookaheadSamples() + latency - dropped, gate.getGainCurve().getReadPointer (0), numSamples);

        // Worked numbers: 256 dropped, 512-sample blocks: block 0 keeps from 256 and writes at 0;
        // block 512 keeps all and writes at 256.
        const auto firstKept = static_cast<int> (std::clamp<juce::int64> (dropped - position, 0, numSamples));
        const auto outputPosition = position + firstKept - dropped;
        // Clamps the final block so the output stops at outputLength, however far totalLength runs
        // past it.
        const auto numKept = static_cast<int> (std::clamp<juce::int64> (outputLength - outputPosition, 0, numSamples - firstKept));

        if (numKept > 0)
        {
            const ChannelPointers kept (buffer, 0, mainChannels, firstKept);

            if (! output.writeFromFloatArrays (kept.pointers, mainChannels, numKept))
            {
                result.outcome = Outcome::failed;
                result.error = "writing failed (disk full?)";
                result.failedFile = Source::output;
                break;
            }

            analysis.addOutput (outputPosition, kept.pointers, mainChannels, numKept);
        }

        // The fraction reaches 1.0 only when the last block has been rendered.
        if (options.progress)
            options.progress (static_cast<double> (position + numSamples) / static_cast<double> (totalLength));
    }

    // Detached before releasing, so the processor keeps no pointer to the local play head.
    processor.setPlayHead (nullptr);
    processor.releaseResources();
    return result;
}
} // namespace ombrel::render
