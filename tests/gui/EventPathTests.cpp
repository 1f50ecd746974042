/*
 * Checks the test harness itself: a stock JUCE slider in a desktop window is driven by the pointer
 * helper, and a painted component is turned into an image whose pixels are compared by colour.
 * Each SECTION reruns the setup above it, so every section starts from a fresh slider at 50.
 */
#include "support/GuiTestSupport.h"

#include <catch2/catch.hpp>

// The harness the editor tests stand on: a stock JUCE slider in a real window answers the events
// the pointer sends exactly as it answers a user.
namespace gui = test_support::gui;

TEST_CASE ("Mouse events reach a component through its window", "[gui][harness]")
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 100.0);
    // Starting at 50 lets a drag upwards and the double-click return value of 25 each show as a
    // distinct change.
    slider.setValue (50.0, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, 25.0);
    // With snapping off, pressing at the middle does not jump the value, so only the drag's
    // movement counts.
    slider.setSliderSnapsToMousePosition (false);

    gui::DesktopWindow window (slider, 200, 30);
    gui::Pointer pointer (slider);

    SECTION ("a drag moves the value")
    {
        pointer.press (slider, { 100.0f, 15.0f });
        pointer.dragInSteps (slider, { 150.0f, 15.0f }, 5);
        pointer.release();
        CHECK (slider.getValue() > 60.0);
    }

    SECTION ("two presses in quick succession are a double-click, two separate clicks are not")
    {
        pointer.click (slider, { 100.0f, 15.0f });
        // Two separate click calls must not be read as a double-click, or the value would already
        // be 25 here.
        pointer.click (slider, { 100.0f, 15.0f });
        CHECK (slider.getValue() == Approx (50.0));

        pointer.doubleClick (slider, { 100.0f, 15.0f });
        CHECK (slider.getValue() == Approx (25.0));
    }
}

TEST_CASE ("A snapshot shows what the component paints", "[gui][harness]")
{
    struct Filled : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colour (0xFFFF3366));
            g.fillRect (10, 10, 5, 5);
        }
    } filled;
    filled.setSize (40, 30);

    const auto image = gui::snapshotOf (filled);
    REQUIRE (image.getWidth() == 40);
    // (12, 12) lies inside the 5 x 5 square drawn from (10, 10); (30, 20) lies in the black fill.
    CHECK (gui::coloursMatch (image.getPixelAt (12, 12), juce::Colour (0xFFFF3366)));
    CHECK (gui::coloursMatch (image.getPixelAt (30, 20), juce::Colours::black));
}
