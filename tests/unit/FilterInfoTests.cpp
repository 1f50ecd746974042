#include "gui/node_graph/FilterInfo.h"

#include <catch2/catch.hpp>

#include <cmath>

// The display's per-node filter, checked against properties of the filter designs that hold
// whatever the implementation: a peak reaches its gain at its frequency, a shelf is halfway there,
// a Butterworth corner is 3 dB down.
using ombrel::node_graph::gui::FilterInfo;

namespace
{
FilterInfo makeFilter (int type, double frequency, double quality, double gain, double sampleRate = 48000.0)
{
    FilterInfo filter;
    filter.type = type;
    filter.frequency = frequency;
    filter.quality = quality;
    filter.gain = gain;
    filter.sampleRate = sampleRate;
    filter.update();
    return filter;
}

const double halfPowerDb = 20.0 * std::log10 (std::sqrt (0.5));
} // namespace

TEST_CASE ("The display's node filter has the magnitudes its design promises", "[equaliser]")
{
    struct Case
    {
        int type;
        double frequency, quality, gain;
        double at;       // Hz
        double expected; // dB
        double tolerance;
    };

    const Case cases[] = {
        // Peak: the full gain at the node's frequency, whatever the quality.
        { 2, 1000.0, 1.0, 6.0, 1000.0, 6.0, 0.01 },
        { 2, 100.0, 5.0, -12.0, 100.0, -12.0, 0.01 },
        { 2, 10000.0, 0.2, 24.0, 10000.0, 24.0, 0.01 },
        { 2, 1000.0, 1.0, 6.0, 20.0, 0.0, 0.01 },
        // Low-pass and high-pass: half power at the corner; quality and gain play no part.
        { 0, 1000.0, 5.0, 24.0, 1000.0, halfPowerDb, 0.01 },
        { 0, 1000.0, 0.2, -24.0, 20.0, 0.0, 0.01 },
        { 4, 3000.0, 0.2, 12.0, 3000.0, halfPowerDb, 0.01 },
        { 4, 3000.0, 5.0, 12.0, 20000.0, 0.0, 0.1 },
        // Shelves: the full gain far on their side, half of it at the node, none far beyond.
        { 1, 2000.0, 0.707, 12.0, 20.0, 12.0, 0.05 },
        { 1, 2000.0, 0.707, 12.0, 2000.0, 6.0, 0.01 },
        { 1, 200.0, 0.707, -12.0, 20000.0, 0.0, 0.05 },
        { 3, 2000.0, 0.707, -9.0, 20000.0, -9.0, 0.2 },
        { 3, 2000.0, 0.707, -9.0, 2000.0, -4.5, 0.01 },
        { 3, 2000.0, 0.707, -9.0, 20.0, 0.0, 0.05 },
    };

    for (const auto& c : cases)
    {
        INFO ("type " << c.type << " at " << c.frequency << " Hz, Q " << c.quality << ", " << c.gain << " dB; read at " << c.at << " Hz");
        const auto filter = makeFilter (c.type, c.frequency, c.quality, c.gain);
        CHECK (filter.magnitudeDb (c.at) == Approx (c.expected).margin (c.tolerance));
    }
}

TEST_CASE ("The display's node filter is flat until it knows the sample rate", "[equaliser]")
{
    for (auto rate : { 0.0, -1.0, std::nan ("") })
    {
        const auto filter = makeFilter (2, 1000.0, 1.0, 24.0, rate);
        for (auto at : { 20.0, 1000.0, 20000.0 })
            CHECK (filter.magnitudeDb (at) == 0.0);
    }
}

TEST_CASE ("The display holds node frequencies below half the sample rate, as the equaliser does", "[equaliser]")
{
    // At 32 kHz a peak at 20 kHz would be past half the rate; it acts just below it instead.
    const auto filter = makeFilter (2, 20000.0, 1.0, 12.0, 32000.0);
    CHECK (filter.magnitudeDb (0.49 * 32000.0) == Approx (12.0).margin (0.01));

    // Everywhere finite, even at half the sample rate where a low-pass has no output.
    const auto lowPass = makeFilter (0, 20000.0, 1.0, 0.0, 32000.0);
    CHECK (std::isfinite (lowPass.magnitudeDb (16000.0)));
    CHECK (lowPass.magnitudeDb (16000.0) >= -200.0);
}
