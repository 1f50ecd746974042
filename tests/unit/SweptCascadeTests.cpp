/*
 * Checks SweptCascade against a reference cascade made of JUCE's own StateVariableTPTFilter
 * stages. Random noise runs through both: the cascade block by block with per-sample cutoff
 * exponents, and the reference one sample at a time with each stage retuned to the cutoff that the
 * same exponent gives. Each case cycles its own list of block lengths and its own list of stage
 * counts, so counts and sides can change between blocks while filter state carries over. Over the
 * channels in use, the largest sample difference must stay within 1e-6.
 */
#include "dsp/SweptCascade.h"

#include <catch2/catch.hpp>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using ombrel::dsp::SweptCascade;

// Both cascades are prepared for this block size, and every block length the cases use is at most
// this.
constexpr int maximumBlock = 128;

/** Stage counts of one block; 0 leaves the side out. */
struct StageCounts
{
    // A count above SweptCascade::maximumStages would index past the reference's filters for that
    // side.
    int lowpass, highpass;
};

struct CascadeCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    std::vector<StageCounts> stages; ///< cycled per block
    std::vector<int> blockSizes;     ///< cycled
};

/** A sweep that rests, falls, rests again and rises, with rests that span block edges. */
float exponentAt (int i, int period, float low)
{
    // Worked case: with period 400 and low 0, quarter is 100. Samples 0–99 give 1, sample 150
    // gives 0.5 on the fall, 200–299 give 0, and 350 gives 0.5 on the rise.
    const auto phase = i % period;
    const auto quarter = period / 4;
    if (phase < quarter)
        return 1.0f;
    if (phase < 2 * quarter)
        return 1.0f - (1.0f - low) * static_cast<float> (phase - quarter) / static_cast<float> (quarter);
    if (phase < 3 * quarter)
        return low;
    return low + (1.0f - low) * static_cast<float> (phase - 3 * quarter) / static_cast<float> (quarter);
}

/** The same cascade from JUCE's own filter: one two-channel filter per stage, retuned every sample. */
struct ReferenceCascade
{
    // Indexed as [side][stage]: side 0 holds the low-pass stages and side 1 the high-pass stages,
    // matching the order of bases and logRanges in the test.
    std::array<std::array<juce::dsp::StateVariableTPTFilter<float>, SweptCascade::maximumStages>, 2> filters;

    explicit ReferenceCascade (double sampleRate)
    {
        for (size_t side = 0; side < 2; ++side)
            for (auto& filter : filters[side])
            {
                // Each filter is prepared for two channels, so one filter object serves as a given
                // stage for both channels.
                filter.prepare ({ sampleRate, (juce::uint32) maximumBlock, 2 });
                filter.setResonance (static_cast<float> (1.0 / std::sqrt (2.0)));
                filter.setType (side == 0 ? juce::dsp::StateVariableTPTFilterType::lowpass : juce::dsp::StateVariableTPTFilterType::highpass);
            }
    }
};
} // namespace

TEST_CASE ("The swept cascade gives JUCE's filter stages' samples for every mix of stages, channels and block lengths", "[debleeder][sweep]")
{
    const std::vector<int> oddBlocks { 1, 3, 7, 33, 128, 5, 2, 64 };
    const std::vector<CascadeCase> cases {
        { "heavy both, stereo", 48000.0, 2, { { 4, 4 } }, oddBlocks },
        { "heavy low-pass alone, mono", 44100.0, 1, { { 4, 0 } }, oddBlocks },
        { "soft high-pass alone, stereo", 96000.0, 2, { { 0, 1 } }, { 128 } },
        { "mixed counts, low rate that caps the open low-pass", 22050.0, 2, { { 2, 4 }, { 4, 1 } }, oddBlocks },
        { "counts and sides change between blocks, mono", 48000.0, 1, { { 1, 2 }, { 4, 4 }, { 0, 4 }, { 2, 0 }, { 4, 2 } }, oddBlocks },
    };

    for (const auto& testCase : cases)
    {
        DYNAMIC_SECTION (testCase.name)
        {
            const auto rate = testCase.sampleRate;
            const std::array<float, 2> bases { 1500.0f, 19.999f };
            // The cutoff is base * exp (exponent * logRange). For the low-pass, exponent 0 gives
            // 1500 Hz and exponent 1 gives about 20000 Hz; for the high-pass the range is about 20
            // Hz to 400 Hz.
            const std::array<float, 2> logRanges { std::log (20000.002f / 1500.0f), std::log (400.0f / 19.999f) };
            // Caps every reference cutoff; the 22050 Hz case is the one whose open low-pass
            // reaches this cap.
            const auto highest = static_cast<float> (rate * SweptCascade::highestCutoffRatio);

            SweptCascade cascade;
            cascade.prepare (rate, maximumBlock);
            cascade.setSweep (SweptCascade::lowpass, bases[0], logRanges[0]);
            cascade.setSweep (SweptCascade::highpass, bases[1], logRanges[1]);
            ReferenceCascade reference (rate);

            const int numSamples = 3000;
            juce::Random random (7);
            std::array<std::vector<float>, 2> audio;
            for (auto& channel : audio)
                for (int i = 0; i < numSamples; ++i)
                    channel.push_back (random.nextFloat() * 1.6f - 0.8f);
            // input keeps the untouched noise for the mono check; expected is filtered in place by
            // the reference.
            const auto input = audio;
            auto expected = audio;

            std::array<std::vector<float>, 2> exponents;
            for (int i = 0; i < numSamples; ++i)
            {
                exponents[0].push_back (exponentAt (i, 400, 0.0f));
                // The high-pass exponent is inverted, offset by 150 samples, uses period 520 and
                // bottoms out at 0.2. Its rests and ramps therefore fall at different samples from
                // the low-pass's rests and ramps, and across block edges.
                exponents[1].push_back (1.0f - exponentAt (i + 150, 520, 0.2f));
            }

            auto worst = 0.0f;
            size_t block = 0;
            for (int start = 0; start < numSamples; ++block)
            {
                // The two lists cycle independently. The last block is cut to the samples that
                // remain.
                const auto length = std::min (testCase.blockSizes[block % testCase.blockSizes.size()], numSamples - start);
                const auto counts = testCase.stages[block % testCase.stages.size()];
                const std::array<int, 2> stageCounts { counts.lowpass, counts.highpass };

                float* channels[2] { audio[0].data() + start, audio[1].data() + start };
                // A side with count 0 gets a null exponent pointer, so the cascade must leave that
                // side out entirely.
                cascade.process (channels, testCase.numChannels, length,
                                 counts.lowpass > 0 ? exponents[0].data() + start : nullptr, counts.lowpass,
                                 counts.highpass > 0 ? exponents[1].data() + start : nullptr, counts.highpass);

                for (int i = start; i < start + length; ++i)
                    for (size_t side = 0; side < 2; ++side)
                    {
                        if (stageCounts[side] == 0)
                            continue;
                        // Uses the same float formula as the cascade's inputs, recomputed for
                        // every sample.
                        const auto cutoff = std::min (bases[side] * std::exp (exponents[side][(size_t) i] * logRanges[side]), highest);
                        for (int k = 0; k < stageCounts[side]; ++k)
                        {
                            auto& filter = reference.filters[side][(size_t) k];
                            filter.setCutoffFrequency (cutoff);
                            for (int ch = 0; ch < testCase.numChannels; ++ch)
                                expected[(size_t) ch][(size_t) i] = filter.processSample (ch, expected[(size_t) ch][(size_t) i]);
                        }
                    }

                // Flushes near-zero state in every reference filter at each block end, whether or
                // not that filter is in use.
                for (auto& side : reference.filters)
                    for (auto& filter : side)
                        filter.snapToZero();

                for (int ch = 0; ch < testCase.numChannels; ++ch)
                    for (int i = start; i < start + length; ++i)
                        worst = std::max (worst, std::abs (audio[(size_t) ch][(size_t) i] - expected[(size_t) ch][(size_t) i]));

                start += length;
            }

            // The vector tangent may differ from the scalar one in the last bit of a coefficient.
            INFO ("largest difference " << worst);
            CHECK (worst <= 1.0e-6f);
            // With one channel, channel 1 is still passed in through channels[1], and it must come
            // back bit-identical.
            if (testCase.numChannels == 1)
                CHECK (audio[1] == input[1]);
        }
    }
}
