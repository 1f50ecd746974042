// The editor window: its size from the stored scale, the scale written back on every resize,
// the corner drag and the interface drawn and hit at the window's scale.

#include "core/PluginProcessor.h"
#include "gui/BrimvaleAudioProcessorEditor.h"
#include "gui/Palette.h"
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

#include <limits>
#include <optional>

namespace gui = test_support::gui;
using ombrel::gui::BrimvaleAudioProcessorEditor;

namespace
{
const juce::Identifier scaleId { "scale_fac_id" };

/** Restores a state whose root carries the given scale attribute text (none: no attribute), as a
    host restores a saved or hand-edited session. */
void restoreWithScale (ombrel::BrimvaleAudioProcessor& processor, std::optional<juce::String> scaleText)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    REQUIRE (xml != nullptr);

    xml->removeAttribute (scaleId);
    if (scaleText.has_value())
        xml->setAttribute (scaleId, *scaleText);

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    processor.setStateInformation (edited.getData(), (int) edited.getSize());
}

double storedScale (ombrel::BrimvaleAudioProcessor& processor)
{
    return (double) processor.mParameters.state.getProperty (scaleId);
}

/** The smallest rectangle holding every pixel of the colour inside the area. */
juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    juce::Rectangle<int> result;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (gui::coloursMatch (image.getPixelAt (x, y), colour, 3))
                result = result.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : result.getUnion ({ x, y, 1, 1 });
    return result;
}
} // namespace

TEST_CASE ("The editor opens at the stored scale and stores the scale it shows", "[gui][editor]")
{
    struct Case
    {
        const char* what;
        std::optional<juce::String> stored;
        int width, height;
        double scale;
    };

    const Case cases[] = {
        { "no stored scale", std::nullopt, 450, 430, 1.0 },
        { "twice", juce::String ("2.0"), 900, 860, 2.0 },
        { "one and a half", juce::String ("1.5"), 675, 645, 1.5 },
        { "three times", juce::String ("3"), 1350, 1290, 3.0 },
        // Hand-edited or damaged states open within the limits, not at the stored size.
        { "below the limit", juce::String ("0.25"), 450, 430, 1.0 },
        { "above the limit", juce::String ("12"), 1350, 1290, 3.0 },
        { "far above the limit", juce::String ("1e30"), 1350, 1290, 3.0 },
        { "negative", juce::String ("-2"), 450, 430, 1.0 },
        { "not a number", juce::String ("wide"), 450, 430, 1.0 },
    };

    for (const auto& c : cases)
    {
        INFO (c.what);
        ombrel::BrimvaleAudioProcessor processor;
        restoreWithScale (processor, c.stored);

        BrimvaleAudioProcessorEditor editor (processor);
        CHECK (editor.getWidth() == c.width);
        CHECK (editor.getHeight() == c.height);
        CHECK (storedScale (processor) == Approx (c.scale));

        // The interface keeps its natural layout and is scaled as a whole.
        CHECK (editor.editorComponent.getBounds() == juce::Rectangle<int> (0, 0, 450, 430));
        CHECK (editor.editorComponent.getTransform().mat00 == Approx (c.scale));
        CHECK (editor.editorComponent.getTransform().mat11 == Approx (c.scale));
        CHECK (editor.isResizable());
    }
}

TEST_CASE ("The stored scale survives closing the editor and saving the state", "[gui][editor]")
{
    ombrel::BrimvaleAudioProcessor processor;
    restoreWithScale (processor, std::nullopt);

    {
        BrimvaleAudioProcessorEditor editor (processor);
        editor.setSize (675, 645);
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    ombrel::BrimvaleAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    BrimvaleAudioProcessorEditor reopened (restored);
    CHECK (reopened.getWidth() == 675);
    CHECK (reopened.getHeight() == 645);
}

TEST_CASE ("Dragging the resize corner keeps the aspect ratio and stops at the limits", "[gui][editor]")
{
    ombrel::BrimvaleAudioProcessor processor;
    BrimvaleAudioProcessorEditor editor (processor);
    gui::DesktopWindow window (editor, editor.getWidth(), editor.getHeight());

    // 2.5 % of the width in the bottom-right corner.
    CHECK (editor.resizeCorner.getBounds() == juce::Rectangle<int> (438, 418, 11, 11));

    struct Case
    {
        const char* what;
        juce::Point<float> drag;
        int width, height;
        double scale;
    };

    // Each drag starts at the size the one before left.
    const Case cases[] = {
        { "down and right by half", { 225.0f, 215.0f }, 675, 645, 1.5 },
        { "mostly down", { 10.0f, 215.0f }, 900, 860, 2.0 },
        { "far beyond the largest size", { 3000.0f, 3000.0f }, 1350, 1290, 3.0 },
        { "far below the smallest size", { -3000.0f, -3000.0f }, 450, 430, 1.0 },
    };

    gui::Pointer pointer (editor);
    for (const auto& c : cases)
    {
        INFO (c.what);
        const auto start = editor.resizeCorner.getBounds().getCentre().toFloat();
        pointer.press (editor, start);
        pointer.dragInSteps (editor, start + c.drag, 8);
        pointer.release();
        gui::dispatchPendingMessages();

        CHECK (editor.getWidth() == c.width);
        CHECK (editor.getHeight() == c.height);
        CHECK (storedScale (processor) == Approx (c.scale));
        // The corner follows the new size.
        CHECK (editor.resizeCorner.getRight() <= editor.getWidth());
        CHECK (editor.resizeCorner.getBottom() <= editor.getHeight());
        CHECK (editor.resizeCorner.getWidth() == (int) (0.025 * c.width));
    }
}

TEST_CASE ("At twice the size the interface is drawn twice as large and the mouse works in natural pixels", "[gui][editor]")
{
    ombrel::BrimvaleAudioProcessor processor;
    restoreWithScale (processor, juce::String ("2.0"));
    processor.mParameters.getParameter ("flip")->setValueNotifyingHost (1.0f);

    BrimvaleAudioProcessorEditor editor (processor);
    REQUIRE (editor.getHeight() == 860);
    gui::DesktopWindow window (editor, editor.getWidth(), editor.getHeight());

    // The flip icon, on, in its on colour: where the natural layout puts it, doubled.
    const auto button = editor.editorComponent.flipButton.getBounds();
    const auto natural = boundsOfColour (gui::snapshotOf (editor.editorComponent), ombrel::colours::flip_icon_on, button);
    const auto doubled = boundsOfColour (gui::snapshotOf (editor), ombrel::colours::flip_icon_on, button * 2);
    REQUIRE_FALSE (natural.isEmpty());
    CHECK (std::abs (doubled.getX() - 2 * natural.getX()) <= 2);
    CHECK (std::abs (doubled.getY() - 2 * natural.getY()) <= 2);
    CHECK (std::abs (doubled.getWidth() - 2 * natural.getWidth()) <= 2);
    CHECK (std::abs (doubled.getHeight() - 2 * natural.getHeight()) <= 2);

    // A click at the window's pixel of the flip button's centre reaches it; a click where the
    // button would be at the natural size does not.
    gui::Pointer pointer (editor);
    const auto flip = processor.mParameters.getParameter ("flip");
    const auto centre = editor.editorComponent.flipButton.getBounds().getCentre().toFloat();

    pointer.click (editor, centre);
    gui::dispatchPendingMessages();
    CHECK (flip->getValue() == 1.0f);

    pointer.click (editor, centre * 2.0f);
    gui::dispatchPendingMessages();
    CHECK (flip->getValue() == 0.0f);
}
