/*
 * Tests of the equaliser display, run through a fixture that shows the node graph in a window
 * bound to a real processor. Each test sets node parameters or sends pointer clicks, drags, wheel
 * turns and double-clicks, then reads back what the display computed: column frequencies, the
 * summed response, band edges and alpha, as well as the node parameters in the processor. In
 * Catch2 every SECTION reruns its test case from the top, so each one starts from the state built
 * above it and not from the previous section.
 */
#include "support/NodeGraphFixture.h"

#include <catch2/catch.hpp>

#include <cmath>

// The equaliser display inside the editor's frame, bound to a real processor, in a real window.
// Mouse input travels through the window's peer; parameter changes come back to the display
// through the frame's manager, so the tests pump the message loop where a user's editor would.
namespace gui = test_support::gui;
using Fixture = gui::NodeGraphInWindow;
using Type = Fixture::NodeType;

TEST_CASE ("The display's columns span 20 Hz to 20 kHz, one per pixel of the graph area", "[gui][equaliser]")
{
    // With 434 as the fixture's first argument the display has 420 columns, so the graph area is
    // 14 pixels narrower than that width.
    Fixture fixture (434);
    const auto& columns = fixture.display().getColumnFrequencies();

    REQUIRE (columns.size() == 420);
    CHECK (columns.getFirst() == Approx (20.0f));
    CHECK (columns.getLast() == Approx (20000.0f).epsilon (1e-4));

    // Strictly increasing, so no two columns share a frequency and a frequency's column is
    // unambiguous.
    for (int i = 1; i < columns.size(); ++i)
        REQUIRE (columns[i] > columns[i - 1]);

    // The response holds one value per column, in the same order as the frequencies.
    CHECK (fixture.display().getTotalResponse().size() == 420);
}

TEST_CASE ("The response curve shows the nodes' filters", "[gui][equaliser]")
{
    Fixture fixture;
    // A reference to the display's own array, so after each setNode it already holds the new curve
    // without being fetched again.
    const auto& total = fixture.display().getTotalResponse();
    const auto maxAbs = [&total]
    {
        float m = 0.0f;
        for (auto v : total)
            m = juce::jmax (m, std::abs (v));
        return m;
    };

    SECTION ("nodes at 0 dB draw a flat line")
    {
        fixture.setNode (3, { Type::peak, 1000.0f, 1.0f, 0.0f });
        // A peak with 0 dB gain must leave every column within 1e-3 dB of zero.
        CHECK (maxAbs() < 1.0e-3f);
    }

    SECTION ("a peak at 1 kHz, Q 1, +6 dB is a bell of 6 dB centred on 1 kHz")
    {
        fixture.setNode (3, { Type::peak, 1000.0f, 1.0f, 6.0f });

        // columnOf maps a frequency to the index of its column in the response.
        const auto top = fixture.columnOf (1000.0);
        CHECK (total[top] == Approx (6.0f).margin (0.05f));
        CHECK (maxAbs() == Approx (6.0f).margin (0.05f));

        // Symmetric on the octave axis, and back near 0 dB far from the node.
        CHECK (total[fixture.columnOf (500.0)] == Approx (total[fixture.columnOf (2000.0)]).margin (0.15f));
        CHECK (total[fixture.columnOf (500.0)] < 5.0f);
        CHECK (std::abs (total[fixture.columnOf (50.0)]) < 0.1f);
        CHECK (std::abs (total[fixture.columnOf (15000.0)]) < 0.2f);
    }

    SECTION ("low-pass and high-pass nodes ignore quality and gain")
    {
        for (auto type : { Type::lp, Type::hp })
        {
            fixture.setNode (3, { type, 1000.0f, 0.2f, -12.0f });
            // Copied by value, so it keeps the first curve while the second setNode overwrites
            // total.
            const auto first = total;
            fixture.setNode (3, { type, 1000.0f, 5.0f, 12.0f });

            for (int i = 0; i < total.size(); ++i)
                REQUIRE (total[i] == Approx (first[i]).margin (1.0e-4f));

            // Half power at the corner.
            CHECK (total[fixture.columnOf (1000.0)] == Approx (-3.01f).margin (0.15f));
        }
    }

    SECTION ("the nodes' responses add up")
    {
        fixture.setNode (1, { Type::loShelf, 100.0f, 0.707f, 6.0f });
        fixture.setNode (4, { Type::hiShelf, 4000.0f, 0.707f, -6.0f });

        // The 20 Hz column sits far below the 100 Hz low shelf, where it has its full +6 dB, and
        // the high shelf adds about 0 there. The 20 kHz column gets the -6 dB of the 4 kHz high
        // shelf, so the two ends show the shelves added.
        CHECK (total.getFirst() == Approx (6.0f).margin (0.1f));
        CHECK (total.getLast() == Approx (-6.0f).margin (0.1f));
    }
}

TEST_CASE ("Before the processor knows its sample rate the display draws a flat line", "[gui][equaliser]")
{
    // The false leaves the processor unprepared, which the next line requires.
    Fixture fixture (434, 174, false);
    REQUIRE (fixture.processor.getSampleRate() == 0.0);

    fixture.setNode (3, { Type::peak, 1200.0f, 1.0f, 12.0f });

    // Exact zero, not approximate: with no sample rate, no filter response is computed at all.
    for (auto value : fixture.display().getTotalResponse())
        REQUIRE (value == 0.0f);

    // Once prepared, the next paint shows the node.
    fixture.prepare (44100.0);
    // Painting recomputes the response from the new sample rate. The image itself is thrown away.
    gui::snapshotOf (fixture.display());
    CHECK (fixture.display().getTotalResponse()[fixture.columnOf (1200.0)] == Approx (12.0f).margin (0.1f));
}

TEST_CASE ("The soloed band of a peak spans 1/Q octaves around the node", "[gui][equaliser]")
{
    Fixture fixture;
    auto& display = fixture.display();
    // With Q 1 the band spans one octave, half an octave each side: 1000/√2 ≈ 707 Hz to 1000·√2 ≈
    // 1414 Hz.
    fixture.setNode (3, { Type::peak, 1000.0f, 1.0f, 6.0f });
    fixture.click (3);
    fixture.solo() = true;
    // Selecting and soloing reach the display as messages, so the loop is pumped before painting.
    gui::dispatchPendingMessages();

    const auto image = gui::snapshotOf (display);
    const auto edges = display.getBandEdges();

    CHECK (edges.getStart() == Approx (fixture.xOfFrequency (1000.0 / std::sqrt (2.0))).margin (0.5));
    CHECK (edges.getEnd() == Approx (fixture.xOfFrequency (1000.0 * std::sqrt (2.0))).margin (0.5));

    // Tinted inside the band over the whole height, untouched outside (rows away from the curve).
    const auto y = display.getHeight() - 3;
    // The bottom row and the top row are both far from the curve, so alpha there comes from the
    // band tint alone; 400 Hz and 2500 Hz lie outside 707–1414 Hz.
    CHECK (image.getPixelAt ((int) fixture.xOfFrequency (1000.0), y).getAlpha() > 0);
    CHECK (image.getPixelAt ((int) fixture.xOfFrequency (1000.0), 1).getAlpha() > 0);
    CHECK (image.getPixelAt ((int) fixture.xOfFrequency (400.0), y).getAlpha() == 0);
    CHECK (image.getPixelAt ((int) fixture.xOfFrequency (2500.0), y).getAlpha() == 0);

    SECTION ("the band of a low-pass or low shelf runs from 20 Hz to the node, that of a high-pass or high shelf from the node to 20 kHz")
    {
        for (auto [type, from, to] : { std::tuple { Type::lp, 20.0, 1000.0 }, { Type::loShelf, 20.0, 1000.0 },
                                       { Type::hp, 1000.0, 20000.0 }, { Type::hiShelf, 1000.0, 20000.0 } })
        {
            fixture.setNode (3, { type, 1000.0f, 1.0f, 6.0f });
            // Repaint so that the band edges follow the new node type.
            gui::snapshotOf (display);
            CHECK (display.getBandEdges().getStart() == Approx (fixture.xOfFrequency (from)).margin (0.5));
            CHECK (display.getBandEdges().getEnd() == Approx (fixture.xOfFrequency (to)).margin (0.5));
        }
    }

    SECTION ("without solo there is no band")
    {
        fixture.solo() = false;
        const auto plain = gui::snapshotOf (display);
        CHECK (plain.getPixelAt ((int) fixture.xOfFrequency (1000.0), y).getAlpha() == 0);
    }
}

TEST_CASE ("Dragging a handle moves its node: frequency across, gain up and down", "[gui][equaliser]")
{
    Fixture fixture;
    auto& display = fixture.display();

    const auto start = fixture.handleCentre (3);
    // The fixture's dragBy works in display pixels: 40 right and 30 up from the handle's centre.
    fixture.dragBy (start, { 40.0f, -30.0f });

    CHECK (fixture.isSelected (3));
    CHECK (fixture.valueOf ("filterFreq3") == Approx (fixture.frequencyOfX (start.x + 40.0f)).epsilon (0.01));
    // The graph maps +24 dB at its top to -24 dB at its bottom, so gain = 24 - 48·(y -
    // top)/height. For example, a y halfway down the area gives 0 dB.
    CHECK (fixture.valueOf ("filterGain3") == Approx (24.0f - 48.0f * (start.y - 30.0f - display.getGraphArea().getY()) / display.getGraphArea().getHeight()).margin (0.02f));
    // The handle lands exactly at the drag's end, with no snapping.
    CHECK (fixture.handleCentre (3) == start + juce::Point<float> (40.0f, -30.0f));

    SECTION ("a drag far outside the graph area stops at its edges")
    {
        // Far past the top-right corner, both values stop at their limits: 20 kHz and +24 dB.
        fixture.dragBy (fixture.handleCentre (3), { 1000.0f, -1000.0f });
        CHECK (fixture.valueOf ("filterFreq3") == Approx (20000.0f));
        CHECK (fixture.valueOf ("filterGain3") == Approx (24.0f));
    }
}

TEST_CASE ("Selected nodes move as a rigid group that stops as a whole at an edge", "[gui][equaliser]")
{
    Fixture fixture;
    auto& display = fixture.display();
    const auto area = display.getGraphArea();

    // Node 0 on the left edge, node 1 sixty pixels to its right, both at pixel-exact frequencies.
    fixture.setNode (0, { Type::peak, 20.0f, 0.707f, 0.0f });
    // frequencyOfX of a whole pixel places node 1's handle exactly 60 pixels right of node 0, so
    // the centre comparisons below can use ==.
    fixture.setNode (1, { Type::peak, (float) fixture.frequencyOfX (area.getX() + 60.0f), 0.707f, 6.0f });
    fixture.click (0);
    fixture.click (1, juce::ModifierKeys::shiftModifier);
    REQUIRE (fixture.selection().getNumSelected() == 2);

    const auto before0 = fixture.handleCentre (0), before1 = fixture.handleCentre (1);
    const auto frequency1 = fixture.valueOf ("filterFreq1");

    SECTION ("further left moves neither")
    {
        // Node 0 already sits at 20 Hz on the left edge; the group moves as one, so dragging node
        // 1 left moves neither node.
        fixture.dragBy (before1, { -50.0f, 0.0f });
        CHECK (fixture.handleCentre (0) == before0);
        CHECK (fixture.handleCentre (1) == before1);
        CHECK (fixture.valueOf ("filterFreq0") == Approx (20.0f).epsilon (1e-4));
        CHECK (fixture.valueOf ("filterFreq1") == Approx (frequency1).epsilon (1e-4));
    }

    SECTION ("right moves both by the same amount")
    {
        fixture.dragBy (before1, { 30.0f, 0.0f });
        CHECK (fixture.handleCentre (0) == before0 + juce::Point<float> (30.0f, 0.0f));
        CHECK (fixture.handleCentre (1) == before1 + juce::Point<float> (30.0f, 0.0f));

        const auto octaves0 = std::log2 (fixture.valueOf ("filterFreq0") / 20.0);
        const auto octaves1 = std::log2 (fixture.valueOf ("filterFreq1") / frequency1);
        // 20 Hz to 20 kHz is a factor of 1000, log2(1000) ≈ 9.97 octaves across the area's width,
        // so 30 pixels move each node by 30/width of that.
        CHECK (octaves0 == Approx (30.0 / area.getWidth() * std::log2 (1000.0)).epsilon (1e-3));
        CHECK (octaves1 == Approx (octaves0).epsilon (1e-3));
    }

    SECTION ("up stops when the higher node reaches +24 dB")
    {
        // Node 1 starts at +6 dB and node 0 at 0 dB. The group stops when node 1 reaches +24,
        // leaving node 0 near +18.
        fixture.dragBy (before0, { 0.0f, -300.0f });
        CHECK (fixture.valueOf ("filterGain1") == Approx (24.0f));
        CHECK (fixture.valueOf ("filterGain0") == Approx (24.0f - 6.0f).margin (0.4f));
    }
}

TEST_CASE ("Clicks select nodes: a click selects one, Shift toggles, a click on the group keeps it", "[gui][equaliser]")
{
    Fixture fixture;

    // A plain click on an unselected node replaces the selection with that node.
    fixture.click (2);
    CHECK (fixture.selection().getNumSelected() == 1);
    CHECK (fixture.isSelected (2));

    fixture.click (4, juce::ModifierKeys::shiftModifier);
    CHECK (fixture.isSelected (2));
    CHECK (fixture.isSelected (4));

    // A plain click on a node already in the group keeps the whole group selected.
    fixture.click (2);
    CHECK (fixture.selection().getNumSelected() == 2);

    fixture.click (5);
    CHECK (fixture.selection().getNumSelected() == 1);
    CHECK (fixture.isSelected (5));

    SECTION ("Shift-clicking the only selected node deselects it, and the drag that follows changes nothing")
    {
        const auto frequency = fixture.valueOf ("filterFreq5");
        const auto gain = fixture.valueOf ("filterGain5");

        // The Shift-press toggles node 5, the only one selected, out of the selection, so the drag
        // that follows has no node to move.
        fixture.dragBy (fixture.handleCentre (5), { -40.0f, 25.0f }, juce::ModifierKeys::shiftModifier);

        CHECK (fixture.selection().getNumSelected() == 0);
        CHECK (fixture.valueOf ("filterFreq5") == frequency);
        CHECK (fixture.valueOf ("filterGain5") == gain);
    }

    SECTION ("Shift-adding a second node turns solo off")
    {
        fixture.solo() = true;
        // Solo stays on only while a single node is selected.
        fixture.click (1, juce::ModifierKeys::shiftModifier);
        CHECK_FALSE (static_cast<bool> (fixture.solo().getValue()));
    }

    SECTION ("the handles show what is selected")
    {
        // Six handles, and after the click above only handle 5 is selected.
        for (int i = 0; i < 6; ++i)
            CHECK (fixture.display().getHandle (i).isSelected() == (i == 5));
    }
}

TEST_CASE ("The lasso selects the nodes whose handle centres it encloses", "[gui][equaliser]")
{
    Fixture fixture;
    auto& display = fixture.display();

    // Default nodes all sit on the 0 dB line; this lasso encloses nodes 1 (100 Hz) and 2 (350 Hz).
    const auto y = fixture.yOfGain (0.0f);
    const juce::Point<float> from (fixture.xOfFrequency (60.0), y - 25.0f);
    const juce::Point<float> size (fixture.xOfFrequency (700.0) - from.x, 50.0f);

    fixture.dragBy (from, size);
    CHECK (fixture.selectedNodes() == std::vector<int> { 1, 2 });

    SECTION ("the same lasso again selects the same nodes again, also when drawn in one quick move")
    {
        fixture.dragBy (from, size, {}, 1);
        CHECK (fixture.selectedNodes() == std::vector<int> { 1, 2 });
    }

    SECTION ("a lasso around no handle leaves nothing selected")
    {
        // This rectangle runs from 40 to 20 pixels above the 0 dB line, above every default
        // handle.
        fixture.dragBy ({ from.x, y - 40.0f }, { size.x, 20.0f });
        CHECK (fixture.selectedNodes().empty());
    }

    SECTION ("a click on the empty display deselects all and turns solo off")
    {
        fixture.solo() = true;
        fixture.pointer->click (display, { from.x, y - 40.0f });
        gui::dispatchPendingMessages();
        CHECK (fixture.selectedNodes().empty());
        CHECK_FALSE (static_cast<bool> (fixture.solo().getValue()));
    }

    SECTION ("with Shift the lasso adds to the selection, with Cmd it toggles")
    {
        const juce::Point<float> aroundNode3 (fixture.xOfFrequency (800.0), y - 25.0f);
        const juce::Point<float> sizeAroundNode3 (fixture.xOfFrequency (2000.0) - aroundNode3.x, 50.0f);

        fixture.dragBy (aroundNode3, sizeAroundNode3, juce::ModifierKeys::shiftModifier);
        CHECK (fixture.selectedNodes() == std::vector<int> { 1, 2, 3 });

        // The Cmd lasso toggles nodes 1 and 2 back out, leaving only node 3.
        fixture.dragBy (from, size, juce::ModifierKeys::commandModifier);
        CHECK (fixture.selectedNodes() == std::vector<int> { 3 });
    }
}

TEST_CASE ("The wheel over a handle steps the selected nodes' quality by 0.1 per 0.15 of wheel", "[gui][equaliser]")
{
    Fixture fixture;
    auto& pointer = *fixture.pointer;
    auto& display = fixture.display();

    const auto wheel = [&] (int node, float delta)
    {
        pointer.wheel (display, fixture.handleCentre (node), delta);
        gui::dispatchPendingMessages();
    };

    const auto q0 = fixture.valueOf ("filterQual3");

    // 0.1 is below the 0.15 step, so the quality stays put, but the wheel over node 3 still
    // selects it.
    wheel (3, 0.1f);
    CHECK (fixture.isSelected (3));
    CHECK (fixture.valueOf ("filterQual3") == q0);

    wheel (3, 0.1f); // 0.2 in all: one step, 0.05 kept
    CHECK (fixture.valueOf ("filterQual3") == Approx (q0 + 0.1f).margin (0.006f));

    wheel (3, 0.11f); // 0.05 + 0.11 > 0.15: the kept part counts
    // After this turn the remainder kept is 0.16 - 0.15 = 0.01, which the next section's comment
    // starts from.
    CHECK (fixture.valueOf ("filterQual3") == Approx (q0 + 0.2f).margin (0.011f));

    SECTION ("a big turn makes several steps, for every selected node, within the range")
    {
        fixture.click (1, juce::ModifierKeys::shiftModifier);
        const auto q1 = fixture.valueOf ("filterQual1");
        wheel (3, -0.5f); // 0.01 - 0.5: three steps down

        // Node 1 started from its own quality and moves by the same three steps as node 3.
        CHECK (fixture.valueOf ("filterQual1") == Approx (q1 - 0.3f).margin (0.011f));
        // Node 3 was at q0 + 0.2 before this turn; three steps down bring it to q0 - 0.1.
        CHECK (fixture.valueOf ("filterQual3") == Approx (q0 - 0.1f).margin (0.011f));

        wheel (3, -20.0f);
        // A turn this large stops at the lowest quality, 0.2, and goes no further.
        CHECK (fixture.valueOf ("filterQual3") == Approx (0.2f));
    }

    SECTION ("the wheel over an unselected handle selects that node alone")
    {
        wheel (0, 0.2f);
        CHECK (fixture.selection().getNumSelected() == 1);
        CHECK (fixture.isSelected (0));
    }
}

TEST_CASE ("A double-click on a handle resets the selected nodes to their defaults", "[gui][equaliser]")
{
    Fixture fixture;

    fixture.setNode (4, { Type::hp, 9000.0f, 3.0f, -9.0f });
    fixture.setNode (2, { Type::loShelf, 200.0f, 2.0f, 5.0f });
    fixture.click (2);
    fixture.click (4, juce::ModifierKeys::shiftModifier);

    // A double-click on handle 4 resets both selected nodes, node 2 as well as node 4.
    fixture.pointer->doubleClick (fixture.display(), fixture.handleCentre (4));
    gui::dispatchPendingMessages();

    // Each node returns to its own default frequency, here 350 Hz for node 2 and 4000 Hz for node
    // 4, along with peak type, 0 dB and Q 0.707.
    for (auto [node, frequency] : { std::pair { 2, 350.0f }, { 4, 4000.0f } })
    {
        const auto n = juce::String (node);
        CHECK (fixture.valueOf ("filterType" + n) == (float) Type::peak);
        CHECK (fixture.valueOf ("filterFreq" + n) == Approx (frequency));
        CHECK (fixture.valueOf ("filterGain" + n) == 0.0f);
        CHECK (fixture.valueOf ("filterQual" + n) == Approx (0.707f).margin (0.005f));
    }
}

TEST_CASE ("The display is dimmed while no node is selected and the pointer is away from it", "[gui][equaliser]")
{
    Fixture fixture;
    auto& display = fixture.display();
    auto& pointer = *fixture.pointer;

    // Pumps the message loop and then paints, both before alpha is read.
    const auto settle = [&]
    {
        gui::dispatchPendingMessages();
        gui::snapshotOf (display);
    };

    // At 60 Hz and +15 dB the pointer is away from the 0 dB curve and from every default handle.
    pointer.moveTo (display, { fixture.xOfFrequency (60.0), fixture.yOfGain (15.0f) });
    settle();
    CHECK (display.getAlpha() == Approx (0.3f).margin (0.005f));

    SECTION ("near the curve")
    {
        // 3 pixels below the curve still counts as near it.
        pointer.moveTo (display, { fixture.xOfFrequency (60.0), fixture.yOfGain (0.0f) + 3.0f });
        settle();
        CHECK (display.getAlpha() == 1.0f);

        // Once the pointer leaves the display, it dims again.
        pointer.leave();
        settle();
        CHECK (display.getAlpha() == Approx (0.3f).margin (0.005f));
    }

    SECTION ("over a handle")
    {
        pointer.moveTo (display, fixture.handleCentre (4));
        settle();
        CHECK (display.getAlpha() == 1.0f);
    }

    SECTION ("with a node selected")
    {
        // After the node is selected, the pointer moves back to the far point; the selection alone
        // keeps full alpha.
        fixture.click (4);
        pointer.moveTo (display, { fixture.xOfFrequency (60.0), fixture.yOfGain (15.0f) });
        settle();
        CHECK (display.getAlpha() == 1.0f);
    }
}
