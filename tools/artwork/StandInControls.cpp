#include "artwork/StandInControls.h"

#include "artwork/EditorRegions.h"
#include "gui/Palette.h"

#include <cmath>

namespace artwork
{
namespace
{
    namespace c = ombrel::colours;
    using juce::Rectangle;

    // The centre sits a quarter of the button's height in from its right edge and halfway down.
    // For tab 0 (0, 221, 112 x 28) that is (105, 235). Both discs are drawn concentric about (cx -
    // 2, cy + 1), here (103, 236), so the 5-pixel coloured disc leaves a half-pixel white ring
    // from the 6-pixel one.
    void paintDot (juce::Graphics& g, Rectangle<int> button, bool on)
    {
        const auto cx = (float) button.getRight() - 0.25f * (float) button.getHeight();
        const auto cy = (float) button.getY() + 0.5f * (float) button.getHeight();
        g.setColour (juce::Colours::white);
        g.fillEllipse (cx - 5.0f, cy - 2.0f, 6.0f, 6.0f);
        g.setColour (on ? c::slider_dot_icon_active : c::slider_dot_icon_idle);
        g.fillEllipse (cx - 4.5f, cy - 1.5f, 5.0f, 5.0f);
    }

    void paintTabCaption (juce::Graphics& g, Rectangle<int> area, const juce::String& text, float kerning)
    {
        g.setColour (c::slider_text);
        g.setFont (ombrel::Fonts::book().withHeight (14.0f).withExtraKerningFactor (kerning));
        g.drawText (text, area.withTrimmedTop (1), juce::Justification::centred, true);
    }

    // The fill grows from the left edge by the proportion of the width, so 0.6 of a 111-pixel tab
    // gives 66.6 pixels. The caption is drawn afterwards so that it stays on top of the fill.
    void paintBar (juce::Graphics& g, Rectangle<int> area, float proportion, const juce::String& caption)
    {
        g.setColour (c::slider_fill);
        g.fillRect (area.toFloat().withWidth ((float) area.getWidth() * proportion).withTrimmedTop (0.25f));
        paintTabCaption (g, area, caption, 0.02f);
    }

    // Shows each tab style once: an idle plain tab, a full bar, a partial bar with an active dot,
    // and a fully filled tab.
    void paintTabRow (juce::Graphics& g)
    {
        const auto& tabs = regions::tabs;
        paintTabCaption (g, tabs[0], "SIDE-CHAIN", 0.004f);
        paintDot (g, tabs[0], false);
        paintBar (g, tabs[1], 1.0f, "CURVE");
        paintBar (g, tabs[2], 0.6f, "DYNAMICS");
        paintDot (g, tabs[2], true);
        g.setColour (c::slider_fill);
        // The whole last tab is filled before its caption and dot so that both show on the fill.
        g.fillRect (tabs[3]);
        paintTabCaption (g, tabs[3], "DEBLEED", 0.004f);
        paintDot (g, tabs[3].withTrimmedLeft (tabs[3].getWidth() - 18), true);
    }

    void paintDial (juce::Graphics& g, juce::Point<int> topLeft, const juce::String& caption, const juce::String& value,
                    float proportion, juce::Colour fill)
    {
        const Rectangle<float> dial { (float) topLeft.x, (float) topLeft.y, (float) regions::dialWidth, (float) regions::dialHeight };
        const auto x = dial.getX();
        const auto w = dial.getWidth();
        // For the 47-pixel dial this puts the track's top edge 19 pixels below the dial's top.
        const auto yc = dial.getY() + dial.getHeight() / 2.0f - 4.5f;

        g.setColour (c::dial_value_text);
        g.setFont (ombrel::Fonts::small().withHeight (17.0f));
        g.drawText (value, Rectangle<float> (x + 1.0f, dial.getBottom() - 20.0f, w, 21.75f), juce::Justification::centredBottom, true);
        g.setColour (c::dial_label_text);
        g.setFont (ombrel::Fonts::light().withHeight (17.0f).withExtraKerningFactor (0.02f));
        g.drawText (caption, dial.withY (dial.getY() - 3.0f), juce::Justification::centredTop, true);

        juce::Path track;
        // The track is a trapezoid 9 pixels high, 34 pixels wide along its top (x + 21 to x + 50)
        // and 39 pixels wide along its base (x + 16 to x + 55).
        track.startNewSubPath (x + 16.0f, yc + 9.0f);
        track.lineTo (x + 21.0f, yc);
        track.lineTo (x + w - 21.0f, yc);
        track.lineTo (x + w - 16.0f, yc + 9.0f);
        track.closeSubPath();
        g.setColour (c::dial_label_background);
        g.fillPath (track);

        // The marker runs from x + 16 at proportion 0 to x + 54 at proportion 1, one pixel short
        // of the base's right corner, so the 1-pixel marker stays inside. The input dial at 0.8
        // puts it at x + 46.4.
        const auto xv = x + 16.0f + proportion * (w - 33.0f);
        g.saveState();
        // Clipping to the trapezoid gives the rectangular fill and the marker the track's slanted
        // ends.
        g.reduceClipRegion (track);
        g.setColour (fill);
        g.fillRect (x + 16.0f, yc, xv - x - 16.0f, 9.0f);
        g.setColour (juce::Colours::black);
        g.fillRect (xv, yc, 1.0f, 9.0f);
        g.restoreState();
        // The outline is stroked after the clip is restored, so the half of the stroke that lies
        // outside the track is not cut away.
        g.strokePath (track, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    void paintGatePanel (juce::Graphics& g)
    {
        const auto top = regions::panel.getY();
        struct DialStandIn { int x, y; const char* caption; const char* value; float proportion; bool special; };
        // Each pair shares its group's top and steps 71 pixels (one dialWidth) to the right,
        // matching regions::gateDialGroups, and y is in panel coordinates. Only input and spike
        // use the special fill.
        const DialStandIn dials[] = {
            { 17, 17, "input", "0.0 db", 0.8f, true },    { 88, 17, "spike", "35.0 %", 0.35f, true },
            { 189, 17, "floor", "-40.0 db", 0.5f, false }, { 290, 17, "attack", "3.5 ms", 0.1f, false },
            { 361, 17, "hold", "10.0 ms", 0.15f, false },  { 55, 83, "thresh", "-24.0 db", 0.62f, false },
            { 126, 83, "return", "6.0 db", 0.25f, false }, { 252, 83, "release", "120.0 ms", 0.4f, false },
            { 323, 83, "ahead", "2.0 ms", 0.2f, false },
        };

        for (const auto& d : dials)
            paintDial (g, { d.x, top + d.y }, d.caption, d.value, d.proportion, d.special ? c::dial_special_fill : c::dial_fill);
    }

    // A gate's view of a drum loop: the detector level and the output area, in display coordinates.
    float drumLevel (int point)
    {
        // Within each 32-point cycle, the level falls 2.2 dB per point from its hit. Points 0 to
        // 15 start from 0 dB and points 16 to 31 from -6 dB, so point 20 gives -6 - 44 = -50 dB.
        // The floor is -60 dB, and the sine adds at most 2 dB of ripple either way.
        const auto phase = point % 32;
        const auto hit = (point / 16) % 2 == 0 ? 0.0f : -6.0f;
        return juce::jmax (-60.0f, hit - 2.2f * (float) phase) + 2.0f * std::sin ((float) point * 1.7f);
    }

    void paintGateView (juce::Graphics& g)
    {
        const auto d = regions::display.toFloat();
        // Maps +6 dB to the display's top and -72 dB to its bottom over a 78 dB span, clamping
        // values outside that span.
        const auto yOf = [d] (float dB) { return d.getY() + d.getHeight() * (6.0f - juce::jlimit (-72.0f, 6.0f, dB)) / 78.0f; };
        // The 128 points span the width, so the last point, 127, lands one step short of the right
        // edge.
        const auto xOf = [d] (int point) { return d.getX() + d.getWidth() * (float) point / 128.0f; };

        juce::Path area, line;
        area.startNewSubPath (xOf (0), yOf (-72.0f));
        line.startNewSubPath (xOf (0), yOf (drumLevel (0)));

        for (int i = 0; i < 128; ++i)
        {
            const auto level = drumLevel (i);
            const auto out = level > -24.0f ? level - 1.0f : -72.0f;
            area.lineTo (xOf (i), yOf (out));
            line.lineTo (xOf (i), yOf (level));
        }

        area.lineTo (xOf (127), yOf (-72.0f));
        area.closeSubPath();
        g.setColour (c::gate_graph_area);
        g.fillPath (area);
        g.setColour (c::gate_graph_area);
        // The wide stroke in the area colour, drawn under the narrow line stroke, gives the line a
        // halo.
        g.strokePath (line, juce::PathStrokeType (4.0f, juce::PathStrokeType::beveled));
        g.setColour (c::gate_graph_line);
        g.strokePath (line, juce::PathStrokeType (2.0f, juce::PathStrokeType::beveled));

        // Keeps a 2-pixel margin at the top and bottom, so each line falls at the centre of its
        // 4-pixel fader handle in paintMeter. For -24 dB, the handle's top is 63 + 153 x 30 / 78 =
        // 121.85 and the line is at 123.85.
        const auto lineY = [d] (float dB) { return d.getY() + (d.getHeight() - 4.0f) * (6.0f - dB) / 78.0f + 2.0f; };
        g.setColour (c::LINE_THRESH_IDLE);
        g.drawLine (d.getX(), lineY (-24.0f), d.getRight(), lineY (-24.0f), 2.0f);
        const float dashes[] = { 12.0f, 2.0f };
        g.setColour (c::LINE_RETURN_IDLE);
        g.drawDashedLine ({ d.getX(), lineY (-30.0f), d.getRight(), lineY (-30.0f) }, dashes, 2, 2.0f);

        // The idle equaliser at 30 % opacity: a flat response with its six handles.
        const auto graph = regions::equaliserGraph.toFloat();
        g.setColour (c::GRAPH_LINE.withMultipliedAlpha (0.3f));
        g.drawLine (graph.getX(), graph.getCentreY(), graph.getRight(), graph.getCentreY(), 2.0f);

        for (int i = 0; i < 6; ++i)
        {
            // Spreads the six handles from 8 % to 92 % of the graph's width in steps of 16.8 %.
            // The first lies at 91 + 0.08 x 352 = 119.16.
            const auto x = graph.getX() + graph.getWidth() * (0.08f + 0.168f * (float) i);
            g.setColour (c::GRAPH_DOT_IDLE.withMultipliedAlpha (0.3f));
            g.fillEllipse (x - 5.0f, graph.getCentreY() - 5.0f, 10.0f, 10.0f);
        }
    }

    void paintTopBar (juce::Graphics& g)
    {
        const auto bar = regions::topBar.withTrimmedLeft (3);
        const auto font = ombrel::Fonts::book().withHeight (11.0f).withExtraKerningFactor (0.02f);
        // The button is the caption's width plus 19 pixels. The caption ends 16 pixels before the
        // right edge, and the dot is centred 9.5 pixels in from that edge.
        const auto width = (int) std::ceil (font.getStringWidthFloat ("EQ")) + 19;
        auto button = bar.withWidth (width).toFloat();
        g.setColour (c::topbar_text);
        g.setFont (font);
        g.drawText ("EQ", button.withTrimmedRight (16.0f), juce::Justification::centredRight, true);
        const auto cx = button.getRight() - 9.5f;
        const auto cy = button.getCentreY();
        g.setColour (juce::Colours::white);
        g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);
        g.setColour (c::dot_icon_active);
        g.fillEllipse (cx - 2.0f, cy - 2.0f, 4.0f, 4.0f);
    }

    void paintMeter (juce::Graphics& g)
    {
        const auto m = regions::meter.toFloat();
        // Each bar starts below the 29-pixel clip box and spans h = 162 pixels. That overshoots
        // the meter's bottom by 17 pixels, so the intersection with the meter trims it.
        const auto h = m.getHeight() - 12.0f;
        const auto bar = [&] (float x, float level, juce::Colour colour)
        {
            const auto a = (1.0f - level) * h;
            g.setColour (colour);
            g.fillRect (Rectangle<float> (m.getX() + x, m.getY() + 29.0f + a, 16.0f, juce::jmax (h - a, 0.0f))
                            .getIntersection (m));
        };
        // With a level of 1 - 9/72, the offset is 9/72 x 162 = 20.25. The input bar therefore runs
        // from 95.25 down to the meter's bottom at 220.
        bar (0.0f, 1.0f - 9.0f / 72.0f, c::gate_graph_line);
        bar (38.0f, 1.0f - 14.0f / 72.0f, c::gate_graph_area);

        const auto f = regions::faderPair.toFloat();
        const auto handleY = [&f] (float proportion) { return f.getY() + (f.getHeight() - 4.0f) * (1.0f - proportion); };
        const auto cx = f.getWidth() / 2.0f;
        // Uses the same 78 dB span and 4-pixel allowance as lineY in paintGateView, so each handle
        // lines up with its line in the display.
        const auto yT = handleY ((72.0f - 24.0f) / 78.0f);
        const auto yR = handleY ((72.0f - 30.0f) / 78.0f);
        g.setColour (c::gate_graph_area.withAlpha ((juce::uint8) 0xa6));
        g.fillRect (f.getX() + 1.0f, yT, f.getWidth() - 2.0f, f.getBottom() - yT);

        for (auto [y, colour] : { std::pair { yT, c::meters_handle_fill1 }, std::pair { yR, c::meters_handle_fill2 } })
        {
            g.setColour (colour.withMultipliedAlpha (0.27f));
            // An 18-pixel fader gives cx = 9. Each handle is a 6-pixel faint middle between two
            // solid 6-pixel sides.
            g.fillRect (f.getX() + cx - 3.0f, y, 6.0f, 4.0f);
            g.setColour (colour);
            g.fillRect (f.getX(), y, cx - 3.0f, 4.0f);
            g.fillRect (f.getX() + cx + 3.0f, y, cx - 3.0f, 4.0f);
        }
    }

    void paintPresetBar (juce::Graphics& g)
    {
        const auto& bar = regions::presetBar;
        g.setColour (c::preset_text);
        g.setFont (ombrel::Fonts::book().withHeight (17.0f));
        g.drawText ("Side-chain Keyed", bar.withTrimmedTop (2), juce::Justification::centred, true);

        g.setColour (c::preset_icons);
        const auto chevron = [&g] (float cx, float cy, float direction)
        {
            juce::Path p;
            // A direction of 1 puts the tip 2 pixels to the left of cx, and -1 puts it to the
            // right.
            p.startNewSubPath (cx + 2.0f * direction, cy - 4.0f);
            p.lineTo (cx - 2.0f * direction, cy);
            p.lineTo (cx + 2.0f * direction, cy + 4.0f);
            g.strokePath (p, juce::PathStrokeType (1.2f));
        };
        chevron (15.5f, 415.5f, 1.0f);
        chevron (30.5f, 415.5f, -1.0f);
        // These shapes lie inside regions::presetLoadSave in absolute coordinates, so they must be
        // moved by hand if that region moves.
        g.drawRoundedRectangle (406.5f, 411.0f, 12.0f, 8.5f, 1.3f, 1.2f);
        g.drawLine (434.5f, 410.0f, 434.5f, 417.0f, 1.2f);
        g.drawRoundedRectangle (429.0f, 414.0f, 11.0f, 6.0f, 1.0f, 1.2f);
    }
} // namespace

// Draws in this order, so any later helper draws over an earlier one where their areas meet.
void paintStandInControls (juce::Graphics& g)
{
    paintGateView (g);
    paintTopBar (g);
    paintMeter (g);
    paintTabRow (g);
    paintGatePanel (g);
    paintPresetBar (g);
}
} // namespace artwork
