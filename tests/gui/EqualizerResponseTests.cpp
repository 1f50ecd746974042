#include "core/PluginProcessor.h"
#include "gui/node_graph/NodeGraph.h"
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

#include <complex>
#include <vector>

// What the user sees is what the detector hears: the curve the equaliser display draws agrees
// with the side-chain equaliser's magnitude response measured through the running processor.
// Listening to the side chain puts the detection signal on the output (the debleed stage, which
// filters the output after that, is switched off); white noise goes in, and the response is the
// cross spectrum of output and input over the input's power spectrum (Welch averages of
// Hann-windowed frames), read at the display's own pixel columns and compared where the display
// can show it, within its ±24 dB axis.
//
// Tolerance: 0.25 dB, under one pixel of the display at the editor's size (48 dB over a graph
// area of 138 pixels is 0.35 dB per pixel), so no drawn point can sit a pixel away from what is
// measured. The measurement is good to about 0.1 dB here: the system is linear and noise-free,
// and what remains is the frames' edges and the bin spacing (1.5 Hz at 48 kHz) under the steepest
// slopes at the lowest frequencies. A display design that differs from the equaliser's even
// slightly (a low-pass drawn with Q 0.667 instead of 0.707) misses by 0.5 dB and fails.
namespace gui = test_support::gui;
using ombrel::node_graph::gui::NodeGraph;

namespace
{
constexpr int blockSize = 512;
// Frames long enough for bins of at most 1.5 Hz.
int fftOrderFor (double sampleRate)
{
    return (int) std::ceil (std::log2 (sampleRate / 1.5));
}
constexpr float toleranceDb = 0.25f;

struct NodeSetting
{
    int node, type;
    float frequency, quality, gain;
};

void setParameter (ombrel::BrimvaleAudioProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.mParameters.getParameter (id);
    REQUIRE (p != nullptr);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void applyNode (ombrel::BrimvaleAudioProcessor& processor, const NodeSetting& s)
{
    const auto n = juce::String (s.node);
    setParameter (processor, "filterType" + n, (float) s.type);
    setParameter (processor, "filterFreq" + n, s.frequency);
    setParameter (processor, "filterQual" + n, s.quality);
    setParameter (processor, "filterGain" + n, s.gain);
}

/** Runs white noise through the processor with side-chain listen on; returns input and output. */
std::pair<std::vector<float>, std::vector<float>> listenToNoise (ombrel::BrimvaleAudioProcessor& processor, int numSamples)
{
    juce::Random random (20240611);
    std::vector<float> input ((size_t) numSamples), output ((size_t) numSamples);
    for (auto& x : input)
        x = 0.1f * (random.nextFloat() * 2.0f - 1.0f);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, numSamples - start);
        block.setSize (2, length, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input.data() + start, length);

        processor.processBlock (block, midi);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + length, output.begin() + start);
    }

    return { std::move (input), std::move (output) };
}

/** |H| in dB per FFT bin, bins 0 to fftSize / 2, from Welch averages of Sxy and Sxx. */
std::vector<double> measuredResponseDb (const std::vector<float>& input, const std::vector<float>& output, size_t skip, int fftOrder)
{
    const auto fftSize = (size_t) 1 << fftOrder;
    const auto numBins = fftSize / 2 + 1;
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann, false);

    std::vector<std::complex<double>> crossSpectrum (numBins);
    std::vector<double> inputPower (numBins);
    std::vector<float> x (2 * fftSize), y (2 * fftSize);

    for (auto start = skip; start + fftSize <= input.size(); start += fftSize / 2)
    {
        std::fill (x.begin(), x.end(), 0.0f);
        std::fill (y.begin(), y.end(), 0.0f);
        std::copy_n (input.begin() + (long) start, fftSize, x.begin());
        std::copy_n (output.begin() + (long) start, fftSize, y.begin());
        window.multiplyWithWindowingTable (x.data(), fftSize);
        window.multiplyWithWindowingTable (y.data(), fftSize);
        fft.performRealOnlyForwardTransform (x.data(), true);
        fft.performRealOnlyForwardTransform (y.data(), true);

        for (size_t k = 0; k < numBins; ++k)
        {
            const std::complex<double> X (x[2 * k], x[2 * k + 1]);
            const std::complex<double> Y (y[2 * k], y[2 * k + 1]);
            crossSpectrum[k] += Y * std::conj (X);
            inputPower[k] += std::norm (X);
        }
    }

    std::vector<double> response (numBins);
    for (size_t k = 0; k < numBins; ++k)
        response[k] = 20.0 * std::log10 (std::abs (crossSpectrum[k]) / inputPower[k]);
    return response;
}

/** The display draws everything beyond its ±24 dB axis on the axis' end. */
double onScreen (double db)
{
    return juce::jlimit (-24.0, 24.0, db);
}

/** The measured response at a frequency, interpolated between the two nearest bins. */
double responseAt (const std::vector<double>& binsDb, double frequency, double sampleRate)
{
    const auto position = frequency * (double) (binsDb.size() - 1) * 2.0 / sampleRate;
    const auto lower = juce::jlimit (0, (int) binsDb.size() - 2, (int) position);
    const auto t = position - lower;
    return binsDb[(size_t) lower] * (1.0 - t) + binsDb[(size_t) lower + 1] * t;
}
} // namespace

TEST_CASE ("The drawn response is the response the side-chain equaliser applies", "[gui][equaliser]")
{
    struct Case
    {
        const char* name;
        std::vector<NodeSetting> nodes;
        double sampleRate = 48000.0;
    };

    const std::vector<NodeSetting> allSix { { 0, 4, 40.0f, 0.707f, 0.0f },
                                            { 1, 1, 120.0f, 1.0f, 6.0f },
                                            { 2, 2, 500.0f, 4.0f, -10.0f },
                                            { 3, 2, 2500.0f, 1.0f, 8.0f },
                                            { 4, 3, 7000.0f, 0.707f, -6.0f },
                                            { 5, 0, 15000.0f, 0.707f, 0.0f } };

    const Case cases[] = {
        { "all nodes at their defaults", {} },
        { "LP", { { 3, 0, 2000.0f, 3.0f, 10.0f } } },
        { "LO SHELF", { { 1, 1, 300.0f, 0.707f, 9.0f } } },
        { "LO SHELF, high quality", { { 1, 1, 300.0f, 3.0f, -12.0f } } },
        { "PEAK", { { 3, 2, 1000.0f, 2.0f, 9.0f } } },
        { "PEAK, wide cut", { { 2, 2, 150.0f, 0.5f, -12.0f } } },
        { "HI SHELF", { { 4, 3, 5000.0f, 1.0f, -9.0f } } },
        { "HP", { { 0, 4, 200.0f, 0.2f, -24.0f } } },
        { "all six nodes at once", allSix },
        { "all six nodes at once, 44.1 kHz", allSix, 44100.0 },
        { "all six nodes at once, 96 kHz", allSix, 96000.0 },
    };

    for (const auto& c : cases)
    {
        DYNAMIC_SECTION (c.name)
        {
            ombrel::BrimvaleAudioProcessor processor;
            processor.setRateAndBufferSizeDetails (c.sampleRate, blockSize);
            processor.prepareToPlay (c.sampleRate, blockSize);
            setParameter (processor, "sidechainListen", 1.0f);
            setParameter (processor, "debleed", 0.0f);

            for (const auto& node : c.nodes)
                applyNode (processor, node);

            // The display at the editor's size, told of the parameters as the editor is.
            NodeGraph frame (processor, processor.mParameters, processor.mDataSource);
            frame.setSize (366, 174);
            gui::dispatchPendingMessages();

            const auto [input, output] = listenToNoise (processor, (int) c.sampleRate * 8);
            const auto measured = measuredResponseDb (input, output, (size_t) blockSize * 8, fftOrderFor (c.sampleRate));

            const auto& columns = frame.getDisplay().getColumnFrequencies();
            const auto& drawn = frame.getDisplay().getTotalResponse();
            REQUIRE (columns.size() == 352);

            auto worst = 0.0;
            auto worstAt = 0.0f;
            for (int i = 0; i < columns.size(); ++i)
            {
                const auto error = std::abs (onScreen (drawn[i]) - onScreen (responseAt (measured, columns[i], c.sampleRate)));
                if (error > worst)
                {
                    worst = error;
                    worstAt = columns[i];
                }
            }

            INFO ("largest difference " << worst << " dB at " << worstAt << " Hz");
            CHECK (worst < toleranceDb);
        }
    }
}
