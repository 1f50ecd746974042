#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ombrel::node_graph::gui
{
/**
    The round handle of one equaliser node. It holds only how it is drawn (selected, soloed);
    every mouse event goes on to the display that owns it, with the handle as the event's
    component, so the display can tell which node was touched.
*/
class HorizonHandle : public juce::Component
{
public:
    static constexpr int size = 16;

    /** The component property holding a handle's node index. */
    static const juce::Identifier handleIdKey;

    explicit HorizonHandle (int nodeIndex);

    void setSelected (bool shouldBeSelected);
    void setSolo (bool shouldBeSolo);
    bool isSelected() const noexcept { return mSelected; }
    bool isSolo() const noexcept { return mSolo; }

    /** The centre as the display and the lasso measure it (integer halves). */
    juce::Point<int> getCentreInParent() const noexcept;

    void paint (juce::Graphics& g) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    bool mSelected = false;
    bool mSolo = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizonHandle)
};
} // namespace ombrel::node_graph::gui
