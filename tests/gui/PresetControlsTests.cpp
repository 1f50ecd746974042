/*
 * Exercises the preset bar's drawing, layout and behaviour: the icon buttons, the name label, and
 * the PresetBarActions that joins them to a PresetManager and the processor. ButtonUnderTest puts
 * a single 15 x 15 button in a 60 x 60 stage. PresetBarUnderTest lays out four buttons and the
 * label in a 450 x 60 stage and wires them through PresetBarActions. folderWithPresets runs before
 * a PresetBarUnderTest is built on its folder, so the library is constructed with the presets
 * already written. Presets are told apart by their threshold, the one value folderWithPresets
 * varies.
 */
#include "gui/Palette.h"
#include "gui/controls/PresetBar.h"
#include "presets/PresetManager.h"
#include "support/ControlFixture.h"
#include "support/TestSupport.h"

#include <catch2/catch.hpp>

#include <map>
#include <vector>

namespace gui = test_support::gui;
using ombrel::gui::PresetBarActions;

namespace
{
// Icons are checked against these exact colours, so a test can tell the idle colour from the hover
// colour pixel by pixel.
const juce::Colour normalIcon { 0xFFFAF5FF };
const juce::Colour hoverIcon { 0xFFFF89A8 };

/** One preset button in a window, coloured as the editor colours it. */
struct ButtonUnderTest
{
    // The button is drawn in its own 15 x 15 box, so ink centres near 7 and pointer positions like
    // (7, 7) in the tests are in button coordinates, at the box's middle.
    explicit ButtonUnderTest (int type)
    {
        button.type = type;
        button.setIconColours (normalIcon, hoverIcon);
        button.setBounds (20, 20, 15, 15);
        stage.addAndMakeVisible (button);
    }

    // Members are built in declaration order, so the stage exists before the pointer that is given
    // it.
    gui::Stage stage { 60, 60 };
    OmbrelPresetButton button;
    gui::Pointer pointer { stage };
};

/** The pixels of the icon where it is drawn at full strength. */
std::vector<juce::Point<int>> solidPixels (const juce::Image& image)
{
    // Only fully opaque pixels are kept, because anti-aliased edge pixels blend into the
    // background and could not equal an icon colour exactly.
    std::vector<juce::Point<int>> solid;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255)
                solid.emplace_back (x, y);
    return solid;
}

/** The preset bar of an editor: the library on a folder of test presets, the controls, the wiring. */
struct PresetBarUnderTest : gui::ProcessorFixture
{
    // The base ProcessorFixture is built first, so its processor is ready for the library. The
    // buttons and label become children of the stage and are placed using the stage's 450 x 60
    // size.
    explicit PresetBarUnderTest (const juce::File& folder)
        : library (processor, folder.getFullPathName().toStdString())
    {
        for (auto& b : buttons)
            stage.addChildComponent (b);
        stage.addChildComponent (label);
        PresetBarActions::layout (buttons, label, stage.getWidth(), stage.getHeight());
    }

    // Buttons are indexed by their type; the stepping test checks that each button's type equals
    // its index, and the layout test places index 0 as previous, 1 next, 2 load and 3 save.
    OmbrelPresetButton& button (int type) { return buttons[(size_t) type]; }
    // (7.5, 7.5) is the centre of a 15 x 15 button; at a stage height of 60 the layout rows in the
    // layout test leave the buttons their full 15 pixels.
    void press (int type) { pointer.click (button (type), { 7.5f, 7.5f }); }

    gui::Stage stage { 450, 60 };
    ombrel::PresetManager library;
    PresetBarActions::Buttons buttons;
    OmbrelPresetLabel label;
    // Declared after the library, buttons and label it refers to, so they already exist when it is
    // made; as a pointer it lets tests reach its showMessage and useNativeChoosers settings.
    std::unique_ptr<PresetBarActions> actions = std::make_unique<PresetBarActions> (library, processor, buttons, label);
    gui::Pointer pointer { stage };
};

/** A folder with presets that differ in their threshold, written through the library itself. */
juce::File folderWithPresets (const juce::String& name, std::initializer_list<std::pair<const char*, float>> presets)
{
    const auto folder = test_support::freshTemporaryFolder (name);
    // A separate processor writes the presets, so the bar under test starts from its own
    // parameters and preset name.
    gui::ProcessorFixture writer;
    ombrel::PresetManager library (writer.processor, folder.getFullPathName().toStdString());

    for (const auto& [label, threshold] : presets)
    {
        // Only the threshold changes between presets, which is what lets the stepping test
        // recognise which one was loaded; Beta, for example, is saved with -20.
        writer.set ("threshold", threshold);
        REQUIRE (library.savePreset (folder.getChildFile (label).getFullPathName().toStdString() + ".ovb"));
    }

    return folder;
}
} // namespace

TEST_CASE ("Preset buttons draw their icons, previous pointing left and next pointing right", "[gui][presets]")
{
    struct Case
    {
        int type;
        bool pointsLeft, pointsRight;
    };

    // Types 0 and 1 are the chevrons; types 2 and 3 have no direction to check.
    for (const auto c : { Case { 0, true, false }, Case { 1, false, true }, Case { 2, false, false }, Case { 3, false, false } })
    {
        ButtonUnderTest fixture (c.type);
        const auto image = gui::snapshotOf (fixture.button);
        const auto ink = gui::inkBounds (image, 40);
        INFO ("type " << c.type);
        REQUIRE_FALSE (ink.isEmpty());

        // The icon fits its box about the centre: 9 x 9 for the chevrons, 12 x 12 for the others.
        const auto box = c.type < 2 ? 9 : 12;
        // One pixel of slack over the box: a chevron may be up to 10 pixels wide, the other icons
        // up to 13.
        CHECK (ink.getWidth() <= box + 1);
        CHECK (ink.getHeight() <= box + 1);
        // The ink must centre within 2 pixels of pixel 7, the middle of the 15-pixel box.
        CHECK (std::abs (ink.getCentreX() - 7) <= 2);
        CHECK (std::abs (ink.getCentreY() - 7) <= 2);

        // A chevron's point is the extreme column that sits in its middle row.
        const auto middleRowHasInkAt = [&] (int x) { return image.getPixelAt (x, ink.getCentreY()).getAlpha() > 40; };
        // A left chevron's tip is inked at the left end of the middle row, while its open right
        // end leaves that row empty; the right chevron is the mirror image.
        if (c.pointsLeft)
        {
            CHECK (middleRowHasInkAt (ink.getX()));
            CHECK_FALSE (middleRowHasInkAt (ink.getRight() - 1));
        }
        if (c.pointsRight)
        {
            CHECK (middleRowHasInkAt (ink.getRight() - 1));
            CHECK_FALSE (middleRowHasInkAt (ink.getX()));
        }

        // Every opaque pixel is the idle colour, since the pointer never enters the button here.
        for (auto p : solidPixels (image))
            CHECK (image.getPixelAt (p.x, p.y) == normalIcon);
    }
}

TEST_CASE ("Hovering a preset button changes the icon's colour, not its size or place", "[gui][presets]")
{
    for (const int type : { 0, 1, 2, 3 })
    {
        ButtonUnderTest fixture (type);
        const auto before = gui::snapshotOf (fixture.button);

        // Hover is entered and left through the pointer, so that the button's own hovered flag
        // drives the colour.
        fixture.pointer.moveTo (fixture.button, { 7.0f, 7.0f });
        REQUIRE (fixture.button.hovered);
        const auto hovered = gui::snapshotOf (fixture.button);

        fixture.pointer.leave();
        CHECK_FALSE (fixture.button.hovered);
        const auto after = gui::snapshotOf (fixture.button);

        INFO ("type " << type);
        // Geometry must be identical while hovered: the same ink bounds and the same set of opaque
        // pixels, with only their colour differing.
        CHECK (gui::inkBounds (hovered) == gui::inkBounds (before));
        CHECK (solidPixels (hovered) == solidPixels (before));
        for (auto p : solidPixels (hovered))
            CHECK (hovered.getPixelAt (p.x, p.y) == hoverIcon);
        // Zero tolerance: leaving must restore the idle picture exactly.
        CHECK (gui::countDifferingPixels (after, before, 0) == 0);
    }
}

TEST_CASE ("A preset button acts on the press; type 4 draws nothing but acts; without an action a press does nothing", "[gui][presets]")
{
    // Catch runs the test case once per section, so presses starts at 0 in each section.
    int presses = 0;

    SECTION ("acts on the press, even when the pointer is then dragged away and released")
    {
        ButtonUnderTest fixture (1);
        fixture.button.onClick = [&] { ++presses; };
        // onClick fires on the press itself; the drag to (55, 55) leaves the button, and the
        // release there must not fire it again.
        fixture.pointer.press (fixture.button, { 7.0f, 7.0f });
        CHECK (presses == 1);
        fixture.pointer.dragInSteps (fixture.stage, { 55.0f, 55.0f }, 3);
        fixture.pointer.release();
        CHECK (presses == 1);
    }

    SECTION ("type 4")
    {
        ButtonUnderTest fixture (4);
        fixture.button.onClick = [&] { ++presses; };
        // Type 4 leaves no ink at all, yet it still calls onClick when clicked.
        CHECK (gui::inkBounds (gui::snapshotOf (fixture.button)).isEmpty());
        fixture.pointer.click (fixture.button, { 7.0f, 7.0f });
        CHECK (presses == 1);
    }

    SECTION ("no action")
    {
        ButtonUnderTest fixture (0);
        // With onClick never set, the click is handled without effect.
        fixture.pointer.click (fixture.button, { 7.0f, 7.0f });
        CHECK (presses == 0);
    }
}

TEST_CASE ("The preset label draws its text centred, shortened with an ellipsis when too long", "[gui][presets]")
{
    OmbrelPresetLabel label;
    // The book font at 17 pixels, the same height the bar's label is expected to have in the
    // stepping test.
    label.font = juce::Font (ombrel::Fonts::book()).withHeight (17.0f);
    label.setSize (200, 30);

    label.text = "Kick Tight";
    auto image = gui::snapshotOf (label);
    auto ink = gui::inkBounds (image);
    // A 200-wide label centres the text at x 100; vertically, the area (0, 2, 200, 28) has its
    // centre at 2 + 14 = 16.
    CHECK (std::abs (ink.getCentreX() - 100) <= 2);
    CHECK (std::abs (ink.toFloat().getCentreY() - 16.0f) <= 2.0f); // centred in (0, 2, w, h - 2)
    CHECK (gui::coloursMatch (image.getPixelAt (ink.getX(), ink.getY()).withAlpha ((juce::uint8) 255), ombrel::colours::preset_text, 255)
           );

    // 120 characters cannot fit in 200 pixels, so the text must be shortened. It must stay inside
    // 0..200, remain wider than 150 so it is not dropped, and stay centred within 3.
    label.text = juce::String::repeatedString ("Overheads Duck Flip ", 6);
    ink = gui::inkBounds (gui::snapshotOf (label));
    CHECK (ink.getX() >= 0);
    CHECK (ink.getRight() <= 200);
    CHECK (ink.getWidth() > 150);
    CHECK (std::abs (ink.getCentreX() - 100) <= 3);

    // Lower than 2 pixels: nothing to draw into.
    label.setSize (200, 1);
    CHECK (gui::inkBounds (gui::snapshotOf (label)).isEmpty());
}

TEST_CASE ("The preset bar lies along the bottom of the editor", "[gui][presets]")
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> label, previous, next, load, save;
    };

    // The table expects the label to take the last 30 rows of the editor, clipped at the top, with
    // 15 x 15 buttons placed 8 pixels into it: previous at x 8, next at 23, load at width - 45 and
    // save at width - 23. For 450 x 430 that gives y 400 and 408, with load at 405 and save at
    // 427. At height 20 the label starts at 0, and the buttons at y 8 keep only 20 - 8 = 12 rows;
    // at height 5 they keep none.
    const Case cases[] = {
        { 450, 430, { 0, 400, 450, 30 }, { 8, 408, 15, 15 }, { 23, 408, 15, 15 }, { 405, 408, 15, 15 }, { 427, 408, 15, 15 } },
        { 300, 20, { 0, 0, 300, 20 }, { 8, 8, 15, 12 }, { 23, 8, 15, 12 }, { 255, 8, 15, 12 }, { 277, 8, 15, 12 } },
        { 100, 5, { 0, 0, 100, 5 }, { 8, 8, 15, 0 }, { 23, 8, 15, 0 }, { 55, 8, 15, 0 }, { 77, 8, 15, 0 } },
    };

    for (const auto& c : cases)
    {
        PresetBarActions::Buttons buttons;
        OmbrelPresetLabel label;
        // layout is called without any actions or library, on bare buttons and a label.
        PresetBarActions::layout (buttons, label, c.width, c.height);

        INFO (c.width << " x " << c.height);
        CHECK (label.getBounds() == c.label);
        CHECK (buttons[0].getBounds() == c.previous);
        CHECK (buttons[1].getBounds() == c.next);
        CHECK (buttons[2].getBounds() == c.load);
        CHECK (buttons[3].getBounds() == c.save);
    }
}

TEST_CASE ("The preset bar steps through the library's presets, wrapping at both ends", "[gui][presets]")
{
    // The presets are written in alphabetical order, but the expected order is read from the
    // library itself below.
    const auto folder = folderWithPresets ("preset-bar-stepping", { { "Alpha", -30.0f }, { "Beta", -20.0f }, { "Gamma", -10.0f } });
    PresetBarUnderTest bar (folder);
    REQUIRE (bar.library.getListSize() == 3);

    // The library's list is in the file system's order; expect what it lists.
    std::vector<juce::String> listed;
    for (const auto& path : bar.library.getPresetList())
        listed.push_back (ombrel::PresetManager::getLabelText (path));
    const std::map<juce::String, float> thresholds { { "Alpha", -30.0f }, { "Beta", -20.0f }, { "Gamma", -10.0f } };

    // Before any press, the label reads "Default" in 17-pixel type.
    CHECK (bar.label.text == "Default");
    CHECK (bar.label.font.getHeight() == Approx (17.0f));
    for (int type = 0; type < 4; ++type)
        CHECK (bar.button (type).type == type);

    // The label, the processor's preset name and the threshold must all agree with the listed
    // preset at index.
    const auto expectCurrent = [&] (size_t index)
    {
        INFO ("expecting " << listed[index]);
        CHECK (bar.label.text == listed[index]);
        CHECK (bar.processor.mPresetName.get() == listed[index]);
        CHECK (bar.valueOf ("threshold") == Approx (thresholds.at (listed[index])));
    };

    // The first next from "Default" goes to the first listed preset; next from the third wraps to
    // the first, and previous from the first wraps to the third.
    bar.press (OmbrelPresetButton::next);
    expectCurrent (0);
    bar.press (OmbrelPresetButton::next);
    expectCurrent (1);
    bar.press (OmbrelPresetButton::next);
    expectCurrent (2);
    bar.press (OmbrelPresetButton::next);
    expectCurrent (0);
    bar.press (OmbrelPresetButton::previous);
    expectCurrent (2);
}

TEST_CASE ("The preset bar shows the library's message for a file that is not a preset", "[gui][presets]")
{
    const auto folder = folderWithPresets ("preset-bar-wrong-kind", { { "Alpha", -30.0f } });
    const auto notAPreset = folder.getChildFile ("notes.ovb");
    // This file has the preset extension but arbitrary text content, which the library must
    // refuse.
    REQUIRE (notAPreset.replaceWithText ("sorvanta \n54\n"));

    PresetBarUnderTest bar (folder);
    // A non-default threshold is set, so a load that touched the parameters would show.
    bar.set ("threshold", -5.0f);

    SECTION ("the message")
    {
        juce::StringArray shown;
        // The test replaces this hook to capture the title and text instead of opening a box.
        bar.actions->showMessage = [&] (const juce::String& title, const juce::String& message) { shown.add (title + ": " + message); };

        // The file is loaded through the library, not a button, yet the failure still reaches the
        // bar's showMessage.
        bar.library.loadPreset (notAPreset.getFullPathName().toStdString());
        CHECK (shown == juce::StringArray ("Error: This is not a sorvanta preset!"));
        // The refused file leaves the threshold and the label as they were.
        CHECK (bar.valueOf ("threshold") == Approx (-5.0f));
        CHECK (bar.label.text == "Default");
    }

    SECTION ("in a message box titled Error")
    {
        bar.library.loadPreset (notAPreset.getFullPathName().toStdString());
        // With the hook left as it is, an AlertWindow appears only after pending messages are
        // dispatched; it is then searched for among the desktop's components.
        gui::dispatchPendingMessages();

        juce::AlertWindow* box = nullptr;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                box = alert;

        REQUIRE (box != nullptr);
        CHECK (box->getName() == "Error");
        // The box is dismissed and the queue run again, so it closes within the test.
        box->exitModalState (0);
        gui::dispatchPendingMessages();
    }
}

TEST_CASE ("The load and save buttons open their choosers in the preset folder; a cancelled chooser changes nothing", "[gui][presets]")
{
    const auto folder = folderWithPresets ("preset-bar-choosers", { { "Alpha", -30.0f } });
    PresetBarUnderTest bar (folder);
    // JUCE's own FileChooserDialogBox is used, which the test can find on the desktop and close.
    bar.actions->useNativeChoosers = false;
    bar.set ("threshold", -5.0f);

    struct Case
    {
        int type;
        const char* title;
    };

    for (const auto c : { Case { OmbrelPresetButton::load, "Load preset" }, Case { OmbrelPresetButton::save, "Save preset" } })
    {
        bar.press (c.type);
        gui::dispatchPendingMessages();
        // The chooser is expected open only after pending messages are dispatched.
        REQUIRE (bar.actions->isChooserOpen());

        juce::FileChooserDialogBox* dialog = nullptr;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* d = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
                dialog = d;

        INFO (c.title);
        REQUIRE (dialog != nullptr);
        CHECK (dialog->getName() == c.title);
        auto* browser = gui::findDescendant<juce::FileBrowserComponent> (*dialog);
        REQUIRE (browser != nullptr);
        // Both choosers must start in the folder the library was given.
        CHECK (browser->getRoot() == folder);

        // A second press while it is open opens no second chooser.
        bar.press (c.type);
        gui::dispatchPendingMessages();

        // exitModalState(0) cancels: the chooser is closed, the threshold keeps -5 and no preset
        // is saved, so the list still holds one.
        dialog->exitModalState (0);
        gui::dispatchPendingMessages();
        CHECK_FALSE (bar.actions->isChooserOpen());
        CHECK (bar.valueOf ("threshold") == Approx (-5.0f));
        CHECK (bar.library.getListSize() == 1);
    }
}
