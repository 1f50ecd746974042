/*
 * Draws one node's round handle and passes each of its mouse events to the parent, so that
 * selection, dragging, wheel steps and double-clicks are handled by the display. The node index is
 * stored as a component property, so the parent can read it from the event's component. A selected
 * handle is drawn larger and in active or solo colours. An unselected handle gets a
 * half-transparent overlay while the look-and-feel's hovered property is set.
 */
#include "gui/node_graph/HorizonHandle.h"

#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"

namespace ombrel::node_graph::gui
{
namespace
{
    // The ring left around the dot, as a share of the handle's size.
    constexpr double marginShare = 0.1623485714285714;
} // namespace

const juce::Identifier HorizonHandle::handleIdKey { "handleId" };

HorizonHandle::HorizonHandle (int nodeIndex)
{
    // The index is a component property, so code that holds only a Component pointer, such as a
    // mouse event's component, can read it.
    getProperties().set (handleIdKey, nodeIndex);
    setSize (size, size);
    // Repainting on mouse activity makes the hover overlay appear and disappear.
    setRepaintsOnMouseActivity (true);
}

void HorizonHandle::setSelected (bool shouldBeSelected)
{
    // std::exchange returns the old flag, so the handle repaints only when the flag actually
    // changes. Redundant calls from the frame therefore draw nothing.
    if (std::exchange (mSelected, shouldBeSelected) != shouldBeSelected)
        repaint();
}

void HorizonHandle::setSolo (bool shouldBeSolo)
{
    if (std::exchange (mSolo, shouldBeSolo) != shouldBeSolo)
        repaint();
}

juce::Point<int> HorizonHandle::getCentreInParent() const noexcept
{
    // Integer halves: a 16-pixel handle at x = 40 has its centre at x = 48. An odd width rounds
    // down.
    return { getX() + getWidth() / 2, getY() + getHeight() / 2 };
}

void HorizonHandle::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    // The ring width comes from the smaller side. For the 16 by 16 handle it is about 2.6 pixels.
    const auto margin = static_cast<float> (juce::jmin (width, height) * marginShare);

    // inner is the selected size. small is one pixel smaller than inner on every side and is used
    // for idle handles and the hover overlay. jmax keeps both sizes non-negative for tiny handles.
    const juce::Rectangle<float> inner (margin, margin, juce::jmax (width - 2.0f * margin, 0.0f),
                                        juce::jmax (height - 2.0f * margin, 0.0f));
    const juce::Rectangle<float> small (margin + 1.0f, margin + 1.0f, juce::jmax (width - 2.0f * margin - 2.0f, 0.0f),
                                        juce::jmax (height - 2.0f * margin - 2.0f, 0.0f));

    juce::Colour fill = colours::GRAPH_DOT_IDLE, border = colours::GRAPH_DOT_IDLE_BORDER;
    auto shape = small;

    // Solo colours apply only to a selected handle. A solo flag on an unselected handle changes
    // nothing in the drawing.
    if (mSelected)
    {
        fill = mSolo ? colours::GRAPH_DOT_SOLO : colours::GRAPH_DOT_ACTIVE;
        border = mSolo ? colours::GRAPH_DOT_SOLO_BORDER : colours::GRAPH_DOT_ACTIVE_BORDER;
        shape = inner;
    }

    g.setColour (fill);
    g.fillEllipse (shape);
    g.setColour (border);
    g.drawEllipse (shape, 1.0f);

    // A missing hovered property converts to false. Selected handles never get the overlay.
    if (! mSelected && static_cast<bool> (getProperties()[OmbrelGeneralLookAndFeel::sHoveredIdentifier]))
    {
        g.setColour (colours::hover_fill.withAlpha (static_cast<juce::uint8> (0x80)));
        g.fillEllipse (small);
    }
}

// The display does all the work; it recognises the handle through the event's component.
void HorizonHandle::mouseDown (const juce::MouseEvent& e)
{
    // The event is passed on unchanged, so its event component is still this handle and its
    // positions stay relative to it. With no parent, the event is dropped.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

void HorizonHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (e);
}

void HorizonHandle::mouseUp (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp (e);
}

void HorizonHandle::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDoubleClick (e);
}

void HorizonHandle::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (auto* parent = getParentComponent())
        parent->mouseWheelMove (e, wheel);
}
} // namespace ombrel::node_graph::gui
