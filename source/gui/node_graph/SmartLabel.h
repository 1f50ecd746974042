#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ombrel::node_graph::gui
{
/**
    A number with a unit that the user drags up or down in steps of 0.01, or double-clicks to type
    a new value. It reports every new value through onValueChange; what it shows is set from
    outside with setValue, so it can trail what the drag asked for.

    Each pixel of vertical movement adds 1 / step size to a remainder, and each step size of
    remainder makes one step, so 1 pixel makes 1 / step size² steps (step size = sensitivity × 0.1).
*/
class SmartLabel : public juce::Label
{
public:
    SmartLabel (const juce::String& suffix, float sensitivity);

    /** Called with the new value while dragging (every drag event) and after a typed entry. */
    std::function<void (float)> onValueChange;

    /** Shows a value with one decimal and the suffix; ignored while the text editor is open. */
    void setValue (float value);
    float getValue() const noexcept { return mValue; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void prepareEditor();
    void applyTypedText();

    float mDragRemainder = 0.0f;
    const float mStepSize;
    juce::Point<float> mLastMousePosition;
    const juce::String mSuffix;
    float mValue = 0.0f;
    float mDragValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmartLabel)
};
} // namespace ombrel::node_graph::gui
