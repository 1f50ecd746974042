#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** One icon button of the preset bar: previous, next, load or save. It draws its icon in one of
    two colour sets (normal and hovered) and runs its action on the press, not the release. */
class OmbrelPresetButton : public juce::Component
{
public:
    enum Type
    {
        previous = 0,
        next = 1,
        load = 2,
        save = 3
    };

    static constexpr int numTypes = 4;

    /** Builds both icon sets, in black, from the embedded artwork. */
    OmbrelPresetButton();

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Replaces black in the icons: `normal` while the pointer is away, `hover` while it is over. */
    void setIconColours (juce::Colour normal, juce::Colour hover);

    /** Which icon and which action; other values draw nothing (the action still runs). */
    int type = previous;
    bool hovered = false;

    std::array<std::unique_ptr<juce::Drawable>, numTypes> normalIcons;
    std::array<std::unique_ptr<juce::Drawable>, numTypes> hoverIcons;

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelPresetButton)
};

/** One line of text, centred, shortened with an ellipsis: the current preset's name. */
class OmbrelPresetLabel : public juce::Component
{
public:
    /** The label spans the whole bar, buttons included: it lets clicks through to them. */
    OmbrelPresetLabel();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String text;
    juce::Font font;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelPresetLabel)
};
