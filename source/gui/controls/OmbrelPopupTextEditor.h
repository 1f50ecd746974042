#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The inline number entry of the dials: a plain text editor, a type of its own so that looks and
    tests can tell it from other editors. */
class OmbrelPopupTextEditor : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;
};
