#include "dsp/DataSource.h"
#include "gui/Palette.h"
#include "gui/visualisation/OmbrelPeakMeter.h"
#include "gui/visualisation/OmbrelSpectrum.h"
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

#include <cmath>

namespace gui = test_support::gui;

namespace
{
constexpr double pi = 3.14159265358979323846;
const juce::Colour transparent { 0x00000000 };

/** Feeds a meter one block of a constant on both channels: the meter rises to it at once. */
void feedConstant (ombrel::DataSource& source, int meter, float amplitude)
{
    juce::AudioBuffer<float> block (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), amplitude, block.getNumSamples());
    source.feedMeter (meter, juce::dsp::AudioBlock<float> (block));
}

float gainOf (double decibels) { return (float) std::pow (10.0, decibels / 20.0); }

/** Where a bar's top edge lies: the meter shows -72 .. 0 dB over its height less 12 pixels,
    with 0 dB at y 29, just below the clip boxes. */
double expectedBarTop (double decibels, int height)
{
    const auto normalised = 1.0 - std::min (0.0, decibels) / -72.0;
    return 29.0 + (1.0 - normalised) * (height - 12);
}

/** The topmost row of a column that is not transparent, or -1. */
int topmostPaintedRow (const juce::Image& image, int x)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
            return y;
    return -1;
}

/** Feeds the spectrum `frames` frames of 1024 samples, the same signal on both channels. */
template <typename Signal>
void feedSpectrum (ombrel::DataSource& source, int frames, Signal signal)
{
    juce::AudioBuffer<float> frame (2, 1024);
    for (int f = 0; f < frames; ++f)
    {
        for (int i = 0; i < 1024; ++i)
        {
            const auto value = signal (f * 1024 + i);
            frame.setSample (0, i, value);
            frame.setSample (1, i, value);
        }
        source.feedSpectrum (juce::dsp::AudioBlock<float> (frame));
    }
}
} // namespace

//==============================================================================
TEST_CASE ("The peak meter draws each level where the meter's scale puts it", "[gui][meter]")
{
    constexpr int width = 54, height = 174;

    struct Case
    {
        double inputDb, outputDb;
    };

    // -64.4 dB is where a bar first shows at this height: below it the bar hangs under the edge.
    const Case cases[] = { { -36.0, -36.0 }, { 0.0, -12.0 }, { -60.0, -6.0 }, { -66.0, -3.0 }, { -72.0, -70.0 } };

    for (const auto& c : cases)
    {
        INFO ("input " << c.inputDb << " dB, output " << c.outputDb << " dB");

        // A fresh meter each time: a falling level takes seconds to release.
        ombrel::DataSource source;
        source.prepare (44100.0, 256);
        OmbrelPeakMeter meter (source);
        meter.setOutputBarColour (ombrel::colours::gate_graph_area);
        meter.setSize (width, height);

        feedConstant (source, ombrel::DataSource::inputMeter, c.inputDb <= -72.0 ? 0.0f : gainOf (c.inputDb));
        feedConstant (source, ombrel::DataSource::outputMeter, gainOf (c.outputDb));

        const auto image = gui::snapshotOf (meter);

        const auto checkBar = [&] (int x, double decibels, juce::Colour colour)
        {
            const auto top = expectedBarTop (decibels, height);
            const auto row = topmostPaintedRow (image, x);

            if (top >= height)
            {
                CHECK (row == -1);
                return;
            }

            CHECK (row == Approx (std::floor (top)).margin (1.0));
            CHECK (gui::coloursMatch (image.getPixelAt (x, (int) std::ceil (top) + 1), colour));
            CHECK (gui::coloursMatch (image.getPixelAt (x, height - 1), colour));
        };

        checkBar (8, c.inputDb, ombrel::colours::gate_graph_line);
        checkBar (46, c.outputDb, ombrel::colours::gate_graph_area);

        // Nothing between the bars, nothing in the clip boxes without clipping.
        CHECK (topmostPaintedRow (image, 27) == -1);
        CHECK (image.getPixelAt (8, 10).getAlpha() == 0);
        CHECK (image.getPixelAt (46, 10).getAlpha() == 0);
    }

    SECTION ("an input level of 0.5 puts the bar's top at y 110")
    {
        ombrel::DataSource source;
        source.prepare (44100.0, 256);
        OmbrelPeakMeter meter (source);
        meter.setSize (width, height);

        feedConstant (source, ombrel::DataSource::inputMeter, gainOf (-36.0));
        REQUIRE (source.getNormalizedMeterValue (0) == Approx (0.5f).margin (1e-6));

        const auto image = gui::snapshotOf (meter);
        CHECK (image.getPixelAt (0, 109).getAlpha() == 0);
        CHECK (gui::coloursMatch (image.getPixelAt (0, 110), ombrel::colours::gate_graph_line));
        CHECK (gui::coloursMatch (image.getPixelAt (15, 173), ombrel::colours::gate_graph_line));
        CHECK (image.getPixelAt (16, 150).getAlpha() == 0);
    }
}

TEST_CASE ("The peak meter shows a red box over each channel that clipped", "[gui][meter]")
{
    const juce::Colour red { 0xFFFE4848 };

    struct Case
    {
        bool inputClips, outputClips;
    };

    for (const auto c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } })
    {
        INFO ("input clips " << c.inputClips << ", output clips " << c.outputClips);
        ombrel::DataSource source;
        source.prepare (44100.0, 256);
        OmbrelPeakMeter meter (source);
        meter.setSize (54, 174);

        feedConstant (source, ombrel::DataSource::inputMeter, c.inputClips ? 1.01f : 1.0f);
        feedConstant (source, ombrel::DataSource::outputMeter, c.outputClips ? 1.01f : 1.0f);

        const auto image = gui::snapshotOf (meter);

        // A box is 16 x 29 at the top of its column; full scale fills the bar right below it.
        for (const auto& [x, clips] : { std::pair { 0, c.inputClips }, std::pair { 38, c.outputClips } })
        {
            CHECK (gui::coloursMatch (image.getPixelAt (x, 0), clips ? red : transparent));
            CHECK (gui::coloursMatch (image.getPixelAt (x + 15, 28), clips ? red : transparent));
            CHECK_FALSE (gui::coloursMatch (image.getPixelAt (x + 8, 29), red));
        }

        CHECK (image.getPixelAt (27, 10).getAlpha() == 0);
    }
}

//==============================================================================
TEST_CASE ("The spectrum of silence draws nothing", "[gui][spectrum]")
{
    ombrel::DataSource source;
    source.prepare (44100.0, 512);
    feedSpectrum (source, 4, [] (int) { return 0.0f; });

    OmbrelSpectrum spectrum (source);
    spectrum.setFillColour (ombrel::colours::GRAPG_FFT_FILL);
    spectrum.setOutlineColour (ombrel::colours::GRAPG_FFT_BORDER);
    spectrum.setSize (366, 157);

    const auto image = gui::snapshotOf (spectrum);

    for (int x = 0; x < image.getWidth(); ++x)
        REQUIRE (topmostPaintedRow (image, x) == -1);
}

TEST_CASE ("A full-scale bin peaks at its frequency on the logarithmic axis", "[gui][spectrum]")
{
    constexpr double sampleRate = 44100.0;
    ombrel::DataSource source;
    source.prepare (sampleRate, 512);

    // A full-scale sine centred on bin 64 (2756.25 Hz); after 150 frames the smoothing has arrived.
    feedSpectrum (source, 150, [] (int n) { return (float) std::sin (2.0 * pi * 64.0 * n / 1024.0); });
    REQUIRE (source.getMagnitudeInDecibel (64, 0) == Approx (0.0f).margin (0.01));

    OmbrelSpectrum spectrum (source);
    spectrum.setFillColour (ombrel::colours::GRAPG_FFT_FILL);
    spectrum.setOutlineColour (ombrel::colours::GRAPG_FFT_BORDER);

    SECTION ("levels between bins fall off linearly in dB towards the silent neighbours")
    {
        const auto binWidth = sampleRate / 1024.0;

        struct Case
        {
            double bin, expectedDb;
        };

        for (const auto c : { Case { 64.0, 0.0 }, Case { 63.5, -48.0 }, Case { 64.25, -24.0 }, Case { 64.9, -86.4 },
                              Case { 62.5, -96.0 }, Case { 20.0 / binWidth, -96.0 }, Case { 20000.0 / binWidth, -96.0 } })
        {
            INFO ("bin " << c.bin);
            CHECK (spectrum.levelAtFrequency ((float) (c.bin * binWidth)) == Approx (c.expectedDb).margin (0.01));
        }
    }

    SECTION ("the drawn peak sits at about 71.3 % of the width, filled down to the lower edge")
    {
        constexpr int height = 157;

        // At the editor's width the peak is one column wide; at 4000 pixels a bin spans about nine.
        for (const auto width : { 366, 4000 })
        {
            INFO ("width " << width);
            spectrum.setSize (width, height);
            const auto image = gui::snapshotOf (spectrum);

            const auto peakColumn = width * std::log2 (2756.25 / 20.0) / std::log2 (1000.0);
            REQUIRE (peakColumn / width == Approx (0.713).margin (0.001));

            int highestColumn = -1, highestRow = height;
            for (int x = 0; x < width; ++x)
            {
                const auto row = topmostPaintedRow (image, x);
                if (row >= 0 && row < highestRow)
                {
                    highestRow = row;
                    highestColumn = x;
                }
            }

            // The column nearest the bin's frequency may miss it by a fraction of a bin.
            CHECK (highestRow <= 8);
            CHECK (highestColumn == Approx (peakColumn).margin (1.5)); // the outline is 2 pixels wide

            for (int y = highestRow; y < height; ++y)
                REQUIRE (image.getPixelAt (highestColumn, y).getAlpha() > 0);

            // Away from the peak the curve lies below the lower edge.
            for (const auto hz : { 30.0, 200.0, 1000.0, 2000.0, 4000.0, 15000.0 })
            {
                INFO (hz << " Hz");
                CHECK (topmostPaintedRow (image, (int) (width * std::log2 (hz / 20.0) / std::log2 (1000.0))) == -1);
            }

            if (width > 1000)
                CHECK (gui::coloursMatch (image.getPixelAt (highestColumn, height / 2), ombrel::colours::GRAPG_FFT_FILL, 3));
        }
    }
}

TEST_CASE ("Frequencies above the last bin show the floor, not the lowest bin", "[gui][spectrum]")
{
    // At 32 kHz the axis runs past the analysed band (511 bins of 31.25 Hz end near 16 kHz).
    ombrel::DataSource source;
    source.prepare (32000.0, 512);
    feedSpectrum (source, 150, [] (int) { return 0.5f; });
    REQUIRE (source.getMagnitudeInDecibel (0, 0) > -1.0f);

    OmbrelSpectrum spectrum (source);
    CHECK (spectrum.levelAtFrequency (20.0f) > -96.0f);
    CHECK (spectrum.levelAtFrequency (15000.0f) == -96.0f);
    CHECK (spectrum.levelAtFrequency (19000.0f) == -96.0f);
    CHECK (spectrum.levelAtFrequency (20000.0f) == -96.0f);
}
