#include "core/PluginProcessor.h"
#include "gui/Palette.h"
#include "support/DrumFixture.h"
#include "support/GuiTestSupport.h"
#include "support/RunningProcessor.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <vector>

namespace gui = test_support::gui;

namespace
{
using Visualisation = ombrel::BrimvaleAudioProcessor::Visualisation;

constexpr double sampleRate = 48000.0;
constexpr int valuesPerPoint = 1125; // 3/128 s at 48 kHz
constexpr int numPoints = 128;

// 4 pixels per point, 2 pixels per dB from +6 dB at the top to -72 dB at the bottom.
constexpr int viewWidth = 4 * numPoints, viewHeight = 156;

double toDecibels (float x) { return x > 0.0f ? std::max (20.0 * std::log10 ((double) x), -100.0) : -100.0; }

double rowOf (double decibels)
{
    const auto clamped = juce::jlimit (-72.0, 6.0, decibels);
    return (6.0 - clamped) * viewHeight / 78.0;
}

/** What the processor pushed, sample by sample, in dB: the gate's detector level and the output. */
struct PushedLevels
{
    std::vector<double> detector, output;

    void record (ombrel::BrimvaleAudioProcessor& processor, const juce::AudioBuffer<float>& processed, int length)
    {
        const auto* levels = processor.getGateProcessor().getAveragedLevel().getReadPointer (0);
        for (int i = 0; i < length; ++i)
        {
            detector.push_back (toDecibels (levels[i]));
            output.push_back (toDecibels (processed.getSample (0, i)));
        }
    }

    /** The highest level of each of the 128 points on show, oldest first. A point is finished
        when the first value of the next one arrives, so the newest point on show is the last
        complete one before the final value pushed. */
    std::vector<double> pointMaxima (const std::vector<double>& values) const
    {
        const auto newestPoint = ((int) values.size() - 1) / valuesPerPoint;
        std::vector<double> maxima;

        for (int point = newestPoint - numPoints + 1; point <= newestPoint; ++point)
        {
            auto maximum = -100.0;
            for (int i = (point - 1) * valuesPerPoint; i < point * valuesPerPoint; ++i)
                if (i >= 0)
                    maximum = std::max (maximum, values[(size_t) i]);
            maxima.push_back (maximum);
        }
        return maxima;
    }
};

bool colourNear (const juce::Image& image, int x, double row, juce::Colour colour, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto px = x + dx, py = (int) std::floor (row) + dy;
            if (juce::isPositiveAndBelow (px, image.getWidth()) && juce::isPositiveAndBelow (py, image.getHeight())
                && gui::coloursMatch (image.getPixelAt (px, py), colour, 8))
                return true;
        }
    return false;
}

juce::AudioBuffer<float> drums (int numHits)
{
    test_support::DrumFixtureSettings settings;
    settings.sampleRate = sampleRate;
    settings.numHits = numHits;
    return test_support::makeDrumFixture (settings).main;
}

/** The running processor with a gate view installed, recording what it pushes. */
struct GateViewStage
{
    GateViewStage()
    {
        running.set ("threshold", -25.0f);
        running.processor.setVisualisation (view);
        view->setSize (viewWidth, viewHeight);
    }

    void play (juce::AudioBuffer<float>& track)
    {
        running.process (track, nullptr, [this] (const auto& processed, int, int length) { pushed.record (running.processor, processed, length); });
    }

    test_support::RunningProcessor running { sampleRate, 480 };
    std::shared_ptr<Visualisation> view = std::make_shared<Visualisation> (running.processor);
    PushedLevels pushed;
};

/** The detector line passes through every point's highest level. */
void checkLineFollows (const juce::Image& image, const std::vector<double>& detectorMaxima)
{
    for (int j = 0; j < numPoints - 1; ++j)
    {
        INFO ("point " << j << " at " << detectorMaxima[(size_t) j] << " dB");
        CHECK (colourNear (image, 4 * j, rowOf (detectorMaxima[(size_t) j]), ombrel::colours::gate_graph_line, 2));
    }
}

/** Whether point j shows an output area at the bottom row, away from the line. */
enum class Area { shown, empty, unknown };

Area areaAtBottom (const juce::Image& image, int j, double lineRow)
{
    const auto y = viewHeight - 2;
    if (std::abs (lineRow - y) < 6.0)
        return Area::unknown;

    const auto pixel = image.getPixelAt (4 * j + 1, y);
    if (gui::coloursMatch (pixel, ombrel::colours::gate_graph_area, 8))
        return Area::shown;
    return pixel.getAlpha() == 0 ? Area::empty : Area::unknown;
}
} // namespace

TEST_CASE ("Fed by the running processor, the gate view draws the levels where they belong", "[gui][gateview]")
{
    GateViewStage stage;
    REQUIRE (stage.view->getDetectorTrace().getSamplesPerBlock() == valuesPerPoint);

    // Twelve hits over 3.1 s: the whole three-second history is drum track.
    auto track = drums (12);
    stage.play (track);

    const auto& pushed = stage.pushed;
    const auto image = gui::snapshotOf (*stage.view);
    const auto detector = pushed.pointMaxima (pushed.detector);
    const auto output = pushed.pointMaxima (pushed.output);

    checkLineFollows (image, detector);

    // Where the gate let the hits through, the output area rises from the bottom to the point's
    // highest output level; where the output stayed below the scale there is no area.
    int shown = 0;
    for (int j = 1; j < numPoints - 1; ++j)
    {
        INFO ("point " << j << ": output " << output[(size_t) j] << " dB, detector " << detector[(size_t) j] << " dB");
        const auto expected = output[(size_t) j] > -66.0 ? Area::shown : output[(size_t) j] < -74.0 ? Area::empty : Area::unknown;
        const auto actual = areaAtBottom (image, j, rowOf (detector[(size_t) j]));

        if (expected != Area::unknown && actual != Area::unknown)
            CHECK (actual == expected);
        if (actual == Area::shown)
            ++shown;

        // Nothing above the area's top, clear of the line and of the neighbouring points' slopes.
        const auto top = rowOf (output[(size_t) j]);
        const auto flat = std::abs (output[(size_t) j - 1] - output[(size_t) j]) < 1.0 && std::abs (output[(size_t) j + 1] - output[(size_t) j]) < 1.0;
        if (flat && output[(size_t) j] > -66.0 && top > 8.0 && std::abs (rowOf (detector[(size_t) j]) - (top - 5.0)) > 6.0)
        {
            CHECK (image.getPixelAt (4 * j, (int) top - 5).getAlpha() == 0);
            CHECK (gui::coloursMatch (image.getPixelAt (4 * j, (int) top + 3), ombrel::colours::gate_graph_area, 8));
        }
    }

    // The hits come every 0.25 s: the output shows at a good share of the points.
    CHECK (shown > 20);
}

TEST_CASE ("With side-chain listen on, the output area empties while the detector line moves on", "[gui][gateview]")
{
    GateViewStage stage;
    auto& pushed = stage.pushed;

    // Three seconds as usual, then half the history with listen on.
    auto before = drums (12);
    stage.play (before);

    stage.running.set ("sidechainListen", 1.0f);
    const auto listeningFrom = (int) pushed.output.size();
    auto during = drums (6);
    stage.play (during);

    // While listening, the view is given silence for the output: it is not what was played.
    for (auto i = (size_t) listeningFrom; i < pushed.output.size(); ++i)
        pushed.output[i] = -100.0;

    const auto image = gui::snapshotOf (*stage.view);
    const auto detector = pushed.pointMaxima (pushed.detector);
    const auto output = pushed.pointMaxima (pushed.output);

    checkLineFollows (image, detector);

    const auto firstListeningPoint = numPoints - (int) ((pushed.output.size() - (size_t) listeningFrom) / valuesPerPoint);
    int shownBefore = 0;

    for (int j = 1; j < numPoints - 1; ++j)
    {
        const auto area = areaAtBottom (image, j, rowOf (detector[(size_t) j]));
        INFO ("point " << j);

        if (j > firstListeningPoint)
            CHECK (area != Area::shown);
        else if (area == Area::shown)
            ++shownBefore;
    }

    CHECK (shownBefore > 10);
}
