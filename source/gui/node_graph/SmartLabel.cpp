#include "gui/node_graph/SmartLabel.h"

#include "gui/controls/NumberEntry.h"

#include <cmath>

namespace ombrel::node_graph::gui
{
namespace
{
    constexpr float dragStep = 0.01f;
    // Remainders this close to a whole number of steps count as whole: float sums drift.
    constexpr float stepTolerance = 1.0e-4f;

    const juce::Colour entryTextColour { 0xFFDCEDFF };
} // namespace

SmartLabel::SmartLabel (const juce::String& suffix, float sensitivity)
    : mStepSize (sensitivity * 0.1f),
      mSuffix (suffix)
{
    onTextChange = [this] { applyTypedText(); };
    onEditorShow = [this] { prepareEditor(); };
}

void SmartLabel::setValue (float value)
{
    if (isBeingEdited())
        return;

    mValue = value;
    setText (ombrel::gui::number_entry::formatNumber (value, 1) + " " + mSuffix, juce::dontSendNotification);
}

void SmartLabel::mouseDown (const juce::MouseEvent& e)
{
    mLastMousePosition = e.position;
    mDragValue = mValue;
}

void SmartLabel::mouseDrag (const juce::MouseEvent& e)
{
    // Upward movement is positive.
    mDragRemainder += (mLastMousePosition.y - e.position.y) / mStepSize;
    mLastMousePosition = e.position;

    const auto steps = std::trunc (mDragRemainder / mStepSize + std::copysign (stepTolerance, mDragRemainder));
    if (steps != 0.0f)
    {
        mDragValue += steps * dragStep;
        mDragRemainder -= steps * mStepSize;

        if (std::abs (mDragRemainder) < stepTolerance * mStepSize)
            mDragRemainder = 0.0f;
    }

    if (onValueChange != nullptr)
        onValueChange (mDragValue);
}

void SmartLabel::mouseDoubleClick (const juce::MouseEvent& e)
{
    juce::Label::mouseDoubleClick (e);

    // The labels are not editable on double-click in juce::Label's sense; open the editor anyway.
    if (! isBeingEdited())
        showEditor();
}

void SmartLabel::prepareEditor()
{
    auto* entryEditor = getCurrentTextEditor();
    if (entryEditor == nullptr)
        return;

    namespace entry = ombrel::gui::number_entry;

    entry::setTransparentFrame (*entryEditor);
    entryEditor->setColour (juce::TextEditor::textColourId, entryTextColour);
    entryEditor->setColour (juce::TextEditor::highlightedTextColourId, entryTextColour);
    entryEditor->setJustification (juce::Justification::centredLeft);
    entryEditor->setInputFilter (entry::createInputFilter(), true);
    entryEditor->setMultiLine (false);

    // The number alone, without the unit, all selected for typing over.
    entryEditor->setText (entry::formatNumber (getText().getDoubleValue(), 1), juce::dontSendNotification);
    entryEditor->selectAll();
}

void SmartLabel::applyTypedText()
{
    // Text that does not begin with a number reads as 0.
    if (onValueChange != nullptr)
        onValueChange (static_cast<float> (getText().getDoubleValue()));
}
} // namespace ombrel::node_graph::gui
