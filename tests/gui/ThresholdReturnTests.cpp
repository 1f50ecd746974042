/*
 * Tests the threshold and return controls in their two forms: OmbrelThresholdReturnSlider, a pair
 * of vertical faders drawn in one column, and OmbrelThresholdReturnSliderLines, two horizontal
 * lines over another component. Processor holds an audio processor and sets parameters as a host
 * does; FaderPair and LinePair build on it and lay the controls out 160 pixels high. The tests
 * expect positions to follow rowFor: the threshold control sits at the threshold's row, and the
 * return control at the row of threshold minus return, so it moves with the threshold. The cases
 * check drawing, which control owns a point, dragging, resets by double-click or Alt-click, host
 * automation and hover colours.
 */
#include "core/PluginProcessor.h"
#include "gui/ComponentMouseStateManager.h"
#include "gui/Palette.h"
#include "gui/visualisation/OmbrelThresholdReturnSlider.h"
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

namespace gui = test_support::gui;

namespace
{
// 160 pixels high: a handle travels 156 pixels, 2 pixels per dB of the -72..+6 dB threshold.
constexpr int faderWidth = 18, faderHeight = 160;

/** Top of a handle (or of a line's hit band) for a level on the threshold's scale. */
float rowFor (double decibels) { return (float) (2.0 * (6.0 - juce::jlimit (-72.0, 6.0, decibels))); }

// The threshold handle is pink and the return handle yellow, so snapshots tell the two apart by
// colour.
const juce::Colour& pink = ombrel::colours::meters_handle_fill1;
const juce::Colour& yellow = ombrel::colours::meters_handle_fill2;

struct Processor
{
    ombrel::BrimvaleAudioProcessor processor;

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.mParameters.getParameter (id);
        // Values are given in dB, converted to the parameter's normalised range, and sent with
        // host notification as automation would be.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Reads the plain value in dB, not the normalised one.
    float get (const juce::String& id) const { return processor.mParameters.getRawParameterValue (id)->load(); }
};

/** The fader pair as the editor sets it up, in a window of its own. */
struct FaderPair : Processor
{
    FaderPair()
    {
        pair.thresholdSlider.getOmbrelLookAndFeel().handleColour = pink;
        pair.returnSlider.getOmbrelLookAndFeel().handleColour = yellow;
        // One fader width by the 160 rows that rowFor assumes.
        pair.setSize (faderWidth, faderHeight);
        pair.setVisible (true);
    }

    /** Sets both parameters as a host does and lets the pair's timer pick them up. */
    void setLevels (float threshold, float returnDb)
    {
        set ("threshold", threshold);
        set ("return", returnDb);
        gui::runMessageLoopFor (40);
    }

    // The base Processor is built before this member, so the parameter tree it reads already
    // exists.
    OmbrelThresholdReturnSlider pair { processor.mParameters, "threshold", "return" };
};

/** The line pair in front of another component, as the node-graph frame stacks them. */
struct LinePair : Processor
{
    LinePair()
    {
        // lines is added after behind, so it sits in front, and a point it does not take falls
        // through to behind.
        content.addAndMakeVisible (behind);
        content.addAndMakeVisible (lines);
        behind.setBounds (0, 0, 300, faderHeight);
        lines.setBounds (0, 0, 300, faderHeight);
        content.setSize (300, faderHeight);
        content.setVisible (true);
        // Both lines are registered with the mouse-state manager, whose effect the hover colour
        // test checks.
        hover.addComponent (lines.thresholdLine);
        hover.addComponent (lines.returnLine);
    }

    juce::Component content, behind;
    OmbrelThresholdReturnSliderLines lines { processor.mParameters, "threshold", "return" };
    ombrel::ComponentMouseStateManager hover;
};

bool isColour (const juce::Image& image, int x, int y, juce::Colour colour)
{
    // Allows the small difference, at tolerance 3, that blending can leave in a pixel.
    return gui::coloursMatch (image.getPixelAt (x, y), colour, 3);
}
} // namespace

//==============================================================================
TEST_CASE ("The fader pair draws the return handle below the threshold by the return", "[gui][faders]")
{
    FaderPair faders;

    struct Case
    {
        float threshold, returnDb;
        bool transparent;
    };

    // Left part x 0..5 and right part x 12..17 of each handle; the centre piece is faint.
    constexpr int left = 2, right = 15;

    // The pair is expected to draw halves when the return is under 2 dB: 0 and 1.99 give
    // transparent handles, while 2 and above give full ones.
    for (const auto c : { Case { -12.0f, 0.0f, true }, Case { -12.0f, 1.99f, true }, Case { -12.0f, 2.0f, false },
                          Case { -12.0f, 12.0f, false }, Case { -40.0f, 6.0f, false } })
    {
        INFO ("threshold " << c.threshold << " dB, return " << c.returnDb << " dB");
        faders.setLevels (c.threshold, c.returnDb);

        for (auto* slider : { static_cast<juce::Component*> (&faders.pair.thresholdSlider), static_cast<juce::Component*> (&faders.pair.returnSlider) })
            CHECK ((bool) slider->getProperties()[vertical_slider::sTransparencyId] == c.transparent);

        const auto image = gui::snapshotOf (faders.pair);
        // For -12 and 12: rowFor(-12) = 36 gives threshold row 37, and rowFor(-24) = 60 gives
        // return row 62. For a return of 1.99, rowFor(-13.99) = 39.98 rounds up to 40, giving row
        // 42.
        const auto thresholdRow = (int) rowFor (c.threshold) + 1;
        const auto returnRow = (int) std::ceil (rowFor (c.threshold - c.returnDb)) + 2;

        // At return 0 both handles share one place, so only the combined handle is checked.
        if (c.returnDb == 0.0f)
        {
            // One handle: the return's left half beside the threshold's right half.
            CHECK (isColour (image, left, thresholdRow, yellow));
            CHECK (isColour (image, right, thresholdRow, pink));
            continue;
        }

        CHECK (isColour (image, right, thresholdRow, pink));
        // With halves, only the threshold's right side and the return's left side keep their
        // colour; full handles are coloured on both sides.
        CHECK (isColour (image, left, thresholdRow, pink) == ! c.transparent);
        CHECK (isColour (image, left, returnRow, yellow));
        CHECK (isColour (image, right, returnRow, yellow) == ! c.transparent);

        // Above the handles nothing; below the threshold the meter column is shaded.
        CHECK (image.getPixelAt (9, thresholdRow - 4).getAlpha() == 0);
        CHECK (isColour (image, 9, returnRow + 10, ombrel::colours::gate_graph_area.withAlpha ((juce::uint8) 0xA6)));
        CHECK (image.getPixelAt (0, returnRow + 10).getAlpha() == 0);
    }

    SECTION ("threshold -72 dB and return 24 dB: the return is drawn at the bottom, on the threshold")
    {
        // Threshold minus return is -96, which rowFor clamps to -72, so the return handle lies at
        // row 156 over the threshold handle; both sides at row 157 are yellow, and row 152 on the
        // right is clear.
        faders.setLevels (-72.0f, 24.0f);
        const auto image = gui::snapshotOf (faders.pair);
        CHECK (isColour (image, left, faderHeight - 3, yellow));
        CHECK (isColour (image, right, faderHeight - 3, yellow));
        CHECK (image.getPixelAt (right, faderHeight - 8).getAlpha() == 0);
    }
}

TEST_CASE ("A click on the fader pair goes to the handle that owns that spot", "[gui][faders]")
{
    FaderPair faders;
    auto& thresholdSlider = faders.pair.thresholdSlider;
    auto& returnSlider = faders.pair.returnSlider;

    struct Case
    {
        float returnDb;
        int x, y;
        juce::Component* expected;
        const char* what;
    };

    // Threshold at -12 dB: its handle's top is at y 36.
    const Case cases[] = {
        { 0.0f, 4, 36, &returnSlider, "return 0: on the handles, left half" },
        { 0.0f, 9, 100, &returnSlider, "return 0: below, on the middle column" },
        { 0.0f, 10, 100, &thresholdSlider, "return 0: below, right half" },
        { 0.0f, 4, 35, &thresholdSlider, "return 0: just above the handles" },
        { 2.0f, 14, 45, &thresholdSlider, "handles 4 pixels apart: right half below both" },
        { 3.0f, 14, 45, &returnSlider, "handles 6 pixels apart: right half below both" },
        { 12.0f, 14, 70, &returnSlider, "return 12: below the return handle, right half" },
        { 12.0f, 14, 50, &thresholdSlider, "return 12: between the handles" },
        { 12.0f, 4, 59, &thresholdSlider, "return 12: a pixel above the return handle" },
        { 12.0f, 4, 60, &returnSlider, "return 12: on the return handle's top" },
    };

    // With return 0, the left half and the middle column at x 9 belong to the return fader, from x
    // 10 on belong to the threshold, and row 35 above the handles belongs to the threshold. At 2
    // dB the handles are 4 rows apart and the right half below both is the threshold's; at 3 dB, 6
    // rows apart, it is the return's. At 12 dB the return handle's top is row 60, rowFor(-24).
    for (const auto& c : cases)
    {
        INFO (c.what);
        // setLevels runs the message loop, so the pair has taken up the new return before it is
        // asked.
        faders.setLevels (-12.0f, c.returnDb);
        CHECK (faders.pair.getComponentAt (c.x, c.y) == c.expected);
    }
}

TEST_CASE ("A click on the line pair goes to a line within 4 pixels, otherwise behind it", "[gui][faders]")
{
    LinePair pair;
    auto& content = pair.content;

    struct Case
    {
        float returnDb;
        int y;
        juce::Component* expected;
        const char* what;
    };

    // Threshold at -12 dB: the line's hit band is centred on y 36, two pixels above the drawn line (y 38).
    const Case cases[] = {
        { 12.0f, 33, &pair.lines.thresholdLine, "5 pixels above the drawn threshold line" },
        { 12.0f, 39, &pair.lines.thresholdLine, "1 pixel below the drawn threshold line" },
        { 12.0f, 41, &pair.behind, "3 pixels below the drawn threshold line" },
        { 12.0f, 31, &pair.behind, "7 pixels above the drawn threshold line" },
        { 12.0f, 62, &pair.lines.returnLine, "on the drawn return line" },
        { 12.0f, 50, &pair.behind, "between the lines" },
        { 0.0f, 38, &pair.lines.thresholdLine, "return 0: the threshold line in front takes it" },
    };

    // Band centres follow rowFor: 36 for the threshold at -12 and 60 for the return at -24. Rows
    // 33 and 39 are 3 from 36 and hit the line; rows 31 and 41 are 5 away and pass through to
    // behind. With a return of 0, both lines share row 36 and the threshold line takes the click.
    for (const auto& c : cases)
    {
        INFO (c.what);
        // Unlike setLevels, no message loop runs here; the lines are expected to answer hit tests
        // straight after the parameters change.
        pair.set ("threshold", -12.0f);
        pair.set ("return", c.returnDb);
        CHECK (content.getComponentAt (150, c.y) == c.expected);
    }
}

TEST_CASE ("Dragging a fader or a line moves its parameter with the pointer", "[gui][faders]")
{
    SECTION ("fader pair")
    {
        FaderPair faders;
        faders.setLevels (-30.0f, 12.0f); // handles at y 72 and y 96
        // The window puts the pair on the desktop, so the pointer's events reach it by screen
        // position.
        gui::DesktopWindow window (faders.pair, faderWidth, faderHeight);
        gui::Pointer pointer (faders.pair);

        // Up 30 pixels: 78 dB per 150 pixels.
        pointer.press (faders.pair, { 14.0f, 74.0f });
        // Pressed 2 rows into the threshold handle's right half at 72; 30 rows up adds 78 * 30 /
        // 150 = 15.6 dB, giving -14.4, while the return keeps 12.
        pointer.dragInSteps (faders.pair, { 14.0f, 44.0f }, 6);
        pointer.release();
        CHECK (faders.get ("threshold") == Approx (-30.0 + 78.0 * 30.0 / 150.0).margin (0.02));
        CHECK (faders.get ("return") == Approx (12.0f));

        // The return handle follows the pointer up: 24 dB per 90 pixels off the return.
        const auto returnTop = rowFor (faders.get ("threshold") - 12.0);
        // With the threshold at -14.4, rowFor(-26.4) = 64.8, so the press at 66.8 on the left half
        // grabs the return handle. Dragging 45 rows up at 24 dB per 90 rows takes 12 dB off,
        // bringing the return to 0.
        pointer.press (faders.pair, { 4.0f, returnTop + 2.0f });
        pointer.dragInSteps (faders.pair, { 4.0f, returnTop - 43.0f }, 9);

        // The drag itself switches the halves, before the timer does.
        CHECK (faders.get ("return") == Approx (0.0f).margin (0.02));
        CHECK ((bool) faders.pair.returnSlider.getProperties()[vertical_slider::sTransparencyId]);
        pointer.release();

        // Dragging down beyond the bottom stops at the threshold's floor.
        pointer.press (faders.pair, { 14.0f, rowFor (faders.get ("threshold")) + 2.0f });
        // Ten steps to y 400, far below the 160 rows, must stop at -72 dB rather than go past it.
        pointer.dragInSteps (faders.pair, { 14.0f, 400.0f }, 10);
        pointer.release();
        CHECK (faders.get ("threshold") == Approx (-72.0f));
    }

    SECTION ("line pair")
    {
        LinePair pair;
        pair.set ("threshold", -12.0f);
        pair.set ("return", 12.0f);
        gui::DesktopWindow window (pair.content, 300, faderHeight);
        gui::Pointer pointer (pair.content);

        // Line drags use the same scale: 15 rows down from 37 take 78 * 15 / 150 = 7.8 dB off,
        // giving -19.8, while the return keeps 12.
        pointer.press (pair.content, { 100.0f, 37.0f });
        pointer.dragInSteps (pair.content, { 100.0f, 52.0f }, 5);
        pointer.release();
        CHECK (pair.get ("threshold") == Approx (-12.0 - 78.0 * 15.0 / 150.0).margin (0.02));
        CHECK (pair.get ("return") == Approx (12.0f));

        const auto returnTop = rowFor (pair.get ("threshold") - 12.0);
        // The return band is then at rowFor(-31.8) = 75.6; 15 rows up at 24 dB per 90 rows lowers
        // the return by 4 dB, to 8.
        pointer.press (pair.content, { 100.0f, returnTop + 1.0f });
        pointer.dragInSteps (pair.content, { 100.0f, returnTop - 14.0f }, 5);
        pointer.release();
        CHECK (pair.get ("return") == Approx (12.0 - 24.0 * 15.0 / 90.0).margin (0.02));
    }
}

namespace
{
// One control to reset: where to click, which parameter it owns, and the value that parameter must
// return to.
struct ResetCase
{
    const char* what;
    juce::Point<float> at;
    const char* parameter;
    float expected;
};

/** Double-clicks and Alt-clicks each control from threshold -30 dB and return 12 dB (handles
    and lines at y 72 and y 96); only the clicked control's parameter returns to its default. */
void checkResets (Processor& processor, juce::Component& content, std::initializer_list<ResetCase> cases)
{
    // One window at a time: the pointer's events find their component by screen position.
    gui::DesktopWindow window (content, content.getWidth(), content.getHeight());
    gui::Pointer pointer (content);

    for (const auto& c : cases)
    {
        for (const auto alt : { false, true })
        {
            INFO (c.what << (alt ? ", Alt-click" : ", double-click"));
            // Both parameters are set back before every click, so each check starts from -30 and
            // 12 whatever the previous reset did.
            processor.set ("threshold", -30.0f);
            processor.set ("return", 12.0f);
            // Runs the message loop so the controls take up the restored levels before the click.
            gui::runMessageLoopFor (30);

            if (alt)
                pointer.click (content, c.at, juce::ModifierKeys::altModifier);
            else
                pointer.doubleClick (content, c.at);

            // The parameter that was not clicked must keep its starting value.
            const auto other = juce::String (c.parameter) == "threshold" ? "return" : "threshold";
            CHECK (processor.get (c.parameter) == Approx (c.expected));
            CHECK (processor.get (other) == Approx (juce::String (other) == "threshold" ? -30.0f : 12.0f));
        }
    }
}
} // namespace

TEST_CASE ("A double-click or an Alt-click returns any of the four controls to its default", "[gui][faders]")
{
    SECTION ("fader pair")
    {
        FaderPair faders;
        // The points are 2 rows into each handle, on the right half for the threshold and the left
        // half for the return; the resets are expected to give threshold -12 and return 0.
        checkResets (faders, faders.pair, { { "threshold fader", { 14.0f, 74.0f }, "threshold", -12.0f },
                                            { "return fader", { 4.0f, 98.0f }, "return", 0.0f } });
    }

    SECTION ("line pair")
    {
        LinePair lines;
        // The points are 1 row below each band's centre, which sits at 72 for the threshold and 96
        // for the return.
        checkResets (lines, lines.content, { { "threshold line", { 150.0f, 73.0f }, "threshold", -12.0f },
                                             { "return line", { 150.0f, 97.0f }, "return", 0.0f } });
    }
}

TEST_CASE ("The fader pair follows host automation within its timer period", "[gui][faders]")
{
    FaderPair faders;
    faders.setLevels (-12.0f, 12.0f);

    // Only the threshold moves: the return handle, drawn from both, must move with it.
    faders.set ("threshold", -32.0f);
    gui::runMessageLoopFor (40);
    auto image = gui::snapshotOf (faders.pair);
    // Only the threshold changed, yet the return handle is expected at rowFor(-32 - 12) = 100,
    // checked at row 102 on its left half, and no longer at its old row 62.
    CHECK (isColour (image, 4, (int) rowFor (-44.0) + 2, yellow));
    CHECK_FALSE (isColour (image, 4, (int) rowFor (-24.0) + 2, yellow));

    // Automating the return below 2 dB switches both handles to halves.
    faders.set ("return", 1.0f);
    // A return of 1 dB is under the 2 dB at which halves begin, so after the timer both sliders
    // must carry the transparency flag.
    gui::runMessageLoopFor (40);
    CHECK ((bool) faders.pair.thresholdSlider.getProperties()[vertical_slider::sTransparencyId]);
    CHECK ((bool) faders.pair.returnSlider.getProperties()[vertical_slider::sTransparencyId]);
}

TEST_CASE ("The lines are solid and dashed and light up under the pointer", "[gui][faders]")
{
    LinePair pair;
    pair.set ("threshold", -12.0f);
    pair.set ("return", 12.0f);
    gui::DesktopWindow window (pair.content, 300, faderHeight);
    gui::Pointer pointer (pair.content);

    const auto thresholdRow = 38, returnRow = 62; // drawn 2 pixels below the hit band's centre
    auto image = gui::snapshotOf (pair.lines);

    // The threshold line is solid: the idle colour at both ends and at the middle of its 300
    // pixels.
    CHECK (isColour (image, 0, thresholdRow, ombrel::colours::LINE_THRESH_IDLE));
    CHECK (isColour (image, 150, thresholdRow, ombrel::colours::LINE_THRESH_IDLE));
    CHECK (isColour (image, 299, thresholdRow, ombrel::colours::LINE_THRESH_IDLE));

    // Dashes of 12 pixels with gaps of 2, from the left edge.
    for (const auto& [x, drawn] : { std::pair { 5, true }, std::pair { 12, false }, std::pair { 13, false }, std::pair { 20, true },
                                   std::pair { 26, false }, std::pair { 30, true } })
    {
        INFO ("x " << x);
        // Dashes of 12 pixels with gaps of 2, starting from x 0, cover 0..11, 14..25 and 28..39.
        // So 12, 13 and 26 must be clear, while 5, 20 and 30 are inked.
        CHECK (isColour (image, x, returnRow, ombrel::colours::LINE_RETURN_IDLE) == drawn);
        if (! drawn)
            CHECK (image.getPixelAt (x, returnRow).getAlpha() == 0);
    }

    // Row 37 lies within the threshold's band, so only that line takes the active colour.
    pointer.moveTo (pair.content, { 150.0f, 37.0f });
    gui::dispatchPendingMessages();
    image = gui::snapshotOf (pair.lines);
    CHECK (isColour (image, 150, thresholdRow, ombrel::colours::LINE_THRESH_ACTIVE));
    CHECK (isColour (image, 5, returnRow, ombrel::colours::LINE_RETURN_IDLE));

    // Row 61 lies within the return's band: the threshold line goes back to idle and the return
    // line lights up.
    pointer.moveTo (pair.content, { 150.0f, 61.0f });
    gui::dispatchPendingMessages();
    image = gui::snapshotOf (pair.lines);
    CHECK (isColour (image, 150, thresholdRow, ombrel::colours::LINE_THRESH_IDLE));
    CHECK (isColour (image, 5, returnRow, ombrel::colours::LINE_RETURN_ACTIVE));
}
