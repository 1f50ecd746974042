// The panels' dials and the tab row's bar sliders in each of their states.

#include "ContactSheet.h"

#include "core/Config.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"
#include "gui/controls/SliderSetup.h"
#include "support/ControlFixture.h"

#include <memory>

namespace
{
namespace gui = test_support::gui;
namespace config = ombrel::config;
namespace colours = ombrel::colours;

// Behind the gate panel's dials, both in the window and in their cells.
const juce::Colour gatePlate { 0xFF221C2B };
// Behind the tab row's bar sliders in their cells.
const juce::Colour tabRow { 0xFF231E2D };

/** Colours a dial as the gate panel (`fx` false) or the Dynamics and Debleed panels colour theirs. */
void colourDial (OmbrelRotaryControlStraight& dial, bool fx, juce::Colour fill)
{
    auto& look = dial.lookAndFeel;
    // fx picks the fx_ colour set for caption, value and track; the fill is given separately, so
    // either set can take a plain or special fill.
    look.captionColour = fx ? colours::fx_dial_label_text : colours::dial_label_text;
    look.valueColour = fx ? colours::fx_dial_value_text : colours::dial_value_text;
    look.trackColour = fx ? colours::fx_dial_background : colours::dial_label_background;
    look.fillColour = fill;
}

struct Stage : juce::Component
{
    // Paints the plate colour behind the dials in the real window.
    void paint (juce::Graphics& g) override { g.fillAll (gatePlate); }
};

const screenshots::SheetRegistration dials { "dials", [] (screenshots::ContactSheet& sheet)
{
    gui::ProcessorFixture fixture;
    auto& parameters = fixture.parameters;

    Stage stage;
    stage.setSize (300, 200);
    // The window is opened first; dials made later are handed the stage through
    // setupStraightSlider.
    gui::DesktopWindow window (stage, 300, 200);
    gui::Pointer pointer (stage);

    // Builds a dial from a descriptor; dimAtZero picks 0.0 instead of 50.0 as the third
    // constructor argument and is passed on as the fourth. Each dial is returned owned, so it
    // lives until the end of its row's block.
    const auto makeDial = [&] (const config::SliderDescriptor<float>& d, bool dimAtZero, bool fx, juce::Colour fill)
    {
        auto dial = std::make_unique<OmbrelRotaryControlStraight> (parameters, d.id, dimAtZero ? 0.0 : 50.0, dimAtZero);
        ombrel::gui::setupStraightSlider (&stage, *dial, d);
        colourDial (*dial, fx, fill);
        // Every dial in a block takes the same bounds and they overlap on the stage; each snapshot
        // takes one component alone.
        dial->setBounds (10, 10, 71, 47);
        return dial;
    };

    sheet.beginRow ("gate panel dials (71 x 47)");
    {
        // The first snapshot comes before any set, so it shows the parameter's starting value; the
        // caption names the expected -12.0.
        auto threshold = makeDial (config::Gate::threshold, false, false, colours::dial_fill);
        sheet.add ("threshold -12.0 db (default)", *threshold, gatePlate);
        fixture.set ("threshold", 6.0f);
        sheet.add ("threshold at its top", *threshold, gatePlate);
        fixture.set ("threshold", -72.0f);
        sheet.add ("threshold at its bottom", *threshold, gatePlate);

        // The input dial dims at zero and uses the special fill.
        auto input = makeDial (config::Gate::inputGain, true, false, colours::dial_special_fill);
        fixture.set ("inputGain", -6.0f);
        sheet.add ("input -6.0 db (special fill)", *input, gatePlate);

        auto release = makeDial (config::Gate::release, false, false, colours::dial_fill);
        fixture.set ("release", 1234.5f);
        sheet.add ("release 1234.5 ms (skewed)", *release, gatePlate);

        auto hold = makeDial (config::Gate::hold, true, false, colours::dial_fill);
        fixture.set ("hold", 1500.0f);
        sheet.add ("hold 1500.0 ms (long text)", *hold, gatePlate);
    }

    sheet.beginRow ("dimmed: at its dim value (0), disabled; still operable");
    {
        auto ret = makeDial (config::Gate::thresholdReturn, true, false, colours::dial_fill);
        fixture.set ("return", 0.0f);
        sheet.add ("return at 0: dimmed", *ret, gatePlate);
        fixture.set ("return", 6.0f);
        sheet.add ("return 6.0 db", *ret, gatePlate);
        // It stays disabled until the dial is destroyed at the end of the block.
        ret->setEnabled (false);
        sheet.add ("return 6.0 db, disabled", *ret, gatePlate);

        auto spike = makeDial (config::Gate::spike, true, false, colours::dial_special_fill);
        fixture.set ("spike", 0.0f);
        sheet.add ("spike at 0: dimmed", *spike, gatePlate);
    }

    sheet.beginRow ("entering a number: double-click on the value text, then typing");
    {
        auto lookahead = makeDial (config::Gate::lookAhead, true, false, colours::dial_fill);
        fixture.set ("lookahead", 7.0f);
        sheet.add ("ahead 7.0 ms", *lookahead, gatePlate);
        // 35.5 is the horizontal middle of the 71 px dial; 38 is 9 px above its bottom edge, on
        // the value text.
        pointer.doubleClick (*lookahead, { 35.5f, 38.0f });
        gui::dispatchPendingMessages();
        sheet.add ("opened: 7.0 selected", *lookahead, gatePlate);
        gui::typeText (stage, "2.5");
        gui::dispatchPendingMessages();
        sheet.add ("typed 2.5", *lookahead, gatePlate);
        gui::pressKey (stage, juce::KeyPress (juce::KeyPress::returnKey));
        gui::dispatchPendingMessages();
        sheet.add ("after Return", *lookahead, gatePlate);
    }

    sheet.beginRow ("sync dial and word-valued dials");
    {
        // The sync dial is built directly with the division names rather than through makeDial,
        // then set up and coloured the same way.
        OmbrelSyncRotaryControl sync (parameters, config::Gate::releaseSync.id, config::Gate::SyncDivisionsNames);
        ombrel::gui::setupStraightSlider (&stage, sync, config::Gate::releaseSync);
        colourDial (sync, false, colours::dial_fill);
        sync.setBounds (10, 10, 71, 47);
        // Floats because fixture.set takes the parameter's value; the caption casts each index to
        // int.
        for (float index : { 0.0f, 8.0f, 18.0f })
        {
            fixture.set ("releaseSync", index);
            sheet.add ("sync division " + juce::String ((int) index), sync, gatePlate);
        }
        pointer.doubleClick (sync, { 35.5f, 38.0f });
        gui::dispatchPendingMessages();
        sheet.add ("sync, entering: the index", sync, gatePlate);
        // Escape leaves the entry, then focus goes back to the stage, so no entry is focused when
        // the clip dial is double-clicked.
        gui::pressKey (stage, juce::KeyPress (juce::KeyPress::escapeKey));
        stage.grabKeyboardFocus();
        gui::dispatchPendingMessages();

        auto clip = makeDial (config::Transients::outputClipType, false, true, colours::fx_dial_fill2);
        // The value text and the entry use the same light 17 pt font.
        clip->lookAndFeel.valueFont = juce::Font (ombrel::Fonts::light()).withHeight (17.0f);
        clip->setEntryFont (clip->lookAndFeel.valueFont);
        sheet.add ("clip auto (light cut)", *clip, colours::fxBackgroundFill);
        pointer.doubleClick (*clip, { 35.5f, 38.0f });
        gui::dispatchPendingMessages();
        sheet.add ("clip, entering: the word", *clip, colours::fxBackgroundFill);
        // Focus goes back to the stage without Return, so the typed word is never committed.
        stage.grabKeyboardFocus();
        gui::dispatchPendingMessages();
    }

    sheet.beginRow ("Dynamics and Debleed panel dials, centred and reversed fills");
    {
        auto fat = makeDial (config::Transients::fat, true, true, colours::fx_dial_fill);
        fixture.set ("fat", 40.0f);
        sheet.add ("fat 40.0 %", *fat, colours::fxBackgroundFill);
        fixture.set ("fat", 0.0f);
        sheet.add ("fat at 0: dimmed", *fat, colours::fxBackgroundFill);

        auto output = makeDial (config::Transients::outputGain, false, true, colours::fx_dial_fill2);
        fixture.set ("outputGain", -12.0f);
        output->setEnabled (false);
        sheet.add ("output, disabled", *output, colours::fxBackgroundFill);

        // Copies of the descriptors with centred or reversed set give the spike and lpFreq dials
        // those fills, leaving the config itself unchanged.
        auto centred = config::Gate::spike;
        centred.centred = true;
        auto middle = makeDial (centred, false, true, colours::fx_dial_fill);
        fixture.set ("spike", 70.0f);
        sheet.add ("centred at 70 %", *middle, colours::fxBackgroundFill);
        fixture.set ("spike", 30.0f);
        sheet.add ("centred at 30 %", *middle, colours::fxBackgroundFill);

        auto reversed = config::Debleed::lpFreq;
        reversed.reversed = true;
        auto fromRight = makeDial (reversed, true, true, colours::fx_dial_fill2);
        // lpFreq is set to 30 as the caption's percentage of the reversed fill.
        fixture.set ("lpFreq", 30.0f);
        sheet.add ("reversed at 30 %", *fromRight, colours::fxBackgroundFill);
    }

    sheet.beginRow ("bar sliders of the tab row (CURVE, DYNAMICS; 112 x 28)");
    {
        OmbrelSlider curve;
        // The attachment returned by setupBarSlider is kept until the end of the block, alongside
        // the slider.
        auto attachment = ombrel::gui::setupBarSlider (curve, config::Macro::curve, parameters);
        curve.setBounds (10, 100, 112, 28);
        stage.addAndMakeVisible (curve);

        fixture.set ("curve", 60.0f);
        sheet.add ("caption", curve, tabRow);
        // A real pointer move gives the hover state; leave moves the pointer off before the next
        // state is drawn.
        pointer.moveTo (curve, { 56.0f, 14.0f });
        sheet.add ("hovered: value", curve, tabRow);
        pointer.leave();
        // Setting the selected-tab property on the slider, and clearing it afterwards, gives the
        // two SelectedTab cells.
        curve.getProperties().set (ombrel::OmbrelGeneralLookAndFeel::selectedTabIdentifier(), true);
        sheet.add ("SelectedTab", curve, tabRow);
        pointer.moveTo (curve, { 56.0f, 14.0f });
        sheet.add ("SelectedTab, hovered", curve, tabRow);
        pointer.leave();
        curve.getProperties().set (ombrel::OmbrelGeneralLookAndFeel::selectedTabIdentifier(), false);
        curve.setEnabled (false);
        sheet.add ("disabled", curve, tabRow);
        // Re-enabled so the double-click below opens its entry.
        curve.setEnabled (true);

        pointer.doubleClick (curve, { 56.0f, 14.0f });
        gui::dispatchPendingMessages();
        sheet.add ("entering: double-clicked", curve, tabRow);
        gui::typeText (stage, "25");
        gui::dispatchPendingMessages();
        sheet.add ("typed 25", curve, tabRow);
        gui::pressKey (stage, juce::KeyPress (juce::KeyPress::returnKey));
        gui::dispatchPendingMessages();
        // The pointer leaves after Return, so the last cell shows the committed value without
        // hover.
        pointer.leave();
        sheet.add ("after Return", curve, tabRow);
    }
} };
} // namespace
