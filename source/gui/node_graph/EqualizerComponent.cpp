/*
 * Draws the summed magnitude response of the node graph's filters on a logarithmic 20 Hz to 20 kHz
 * axis, with one draggable handle per node. resized fixes the graph area, the frequency of each
 * pixel column and the handle positions; computeResponse fills one node's dB curve and
 * sumResponses adds them into the total that paint strokes. A press on a handle selects and opens
 * frequency and gain gestures that mouseUp or the destructor close; a press elsewhere starts a
 * lasso whose item set changeListenerCallback copies into the node graph's selection. Drags write
 * frequency and gain, double-click resets to descriptor defaults and the wheel steps quality.
 */
#include "gui/node_graph/EqualizerComponent.h"

#include "core/Config.h"
#include "gui/OmbrelGeneralLookAndFeel.h"
#include "gui/Palette.h"
#include "gui/node_graph/ParameterWrites.h"

#include <cmath>

namespace ombrel::node_graph::gui
{
namespace
{
    constexpr float lowestFrequency = 20.0f;
    constexpr float highestFrequency = 20000.0f;
    // log2 (20000 / 20): the axis spans this many octaves.
    constexpr float axisOctaves = 9.965784f;
    // The reciprocal of axisOctaves, so dividing an octave count over the axis gives 0 at 20 Hz
    // and 1 at 20 kHz.
    constexpr float octavesToProportion = 0.10034333f;

    // The graph area's margins inside the component.
    constexpr int marginLeft = 7, marginTop = 9, marginsAcross = 14, marginsDown = 19;

    // Distance in pixels from the response curve within which the pointer counts as hovering it.
    constexpr float hoverDistance = 6.0f;
    // Alpha of the whole component when no node is selected and nothing is hovered.
    constexpr float dimmedAlpha = 0.3f;

    // Each 0.15 of accumulated wheel movement moves a selected node's quality by 0.1; see
    // stepSelectedQualities.
    constexpr float wheelStep = 0.15f;
    constexpr float qualityStep = 0.1f;

    // Rounds halves to even, as the handles are placed.
    int roundToEven (float value)
    {
        // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
        return static_cast<int> (std::nearbyint (value));
    }

    const config::NodeDescriptor& descriptorOf (int node)
    {
        // at throws std::out_of_range for an index outside the descriptor's node list.
        return config::nodeGraphDescriptor.nodes.at (static_cast<size_t> (node));
    }

    bool anyModifierForLasso (const juce::ModifierKeys& mods)
    {
        return mods.isShiftDown() || mods.isCommandDown() || mods.isAltDown();
    }
} // namespace

// The two maps are inverses: 0.5 gives 20 · 2^4.98, about 632 Hz, and 640 Hz gives log2 (32) ·
// 0.1003, about 0.502.
EqualizerComponent::EqualizerComponent (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                                        NodeGraphParameters& nodeGraph)
    : proportionToFrequency ([] (float p) { return lowestFrequency * std::pow (2.0f, p * axisOctaves); }),
      frequencyToProportion ([] (float f) { return std::log2 (f * 0.05f) * octavesToProportion; }),
      mProcessor (processor),
      mParameters (parameters),
      mNodeGraph (nodeGraph)
{
    // Handles are added in node order, so mHandles[i] belongs to node i; the lasso and selection
    // code rely on that.
    for (int i = 0; i < numNodes; ++i)
    {
        auto* handle = mHandles.add (std::make_unique<HorizonHandle> (i));
        addAndMakeVisible (handle);
        mMouseStateManager.addComponent (*handle);
    }

    // Added without being shown; the lasso's own drag handling decides when it appears.
    addChildComponent (mLasso);
    // Listening to the lasso's item set lets changeListenerCallback mirror every lasso change into
    // the node graph's selection.
    mLassoSelection.addChangeListener (this);

    // One empty response per node; resized sizes each to the column count.
    for (int i = 0; i < numNodes; ++i)
        mNodeResponses.add ({});

    // Fully transparent fill, so only the grey outline is visible.
    mLasso.setColour (juce::LassoComponent<HorizonHandle*>::lassoFillColourId, juce::Colour (0x00FFFFFF));
    mLasso.setColour (juce::LassoComponent<HorizonHandle*>::lassoOutlineColourId, juce::Colours::grey.withAlpha (static_cast<juce::uint8> (0xBF)));

    mMouseStateManager.addComponent (*this);
}

EqualizerComponent::~EqualizerComponent()
{
    // Stops listening first, then closes any gestures still open from a handle press.
    mLassoSelection.removeChangeListener (this);
    endGestures();
}

//==============================================================================
float EqualizerComponent::gainToY (float gainDb) const
{
    const auto range = mNodeGraph.getDbRange();
    const auto lo = range.getStart(), hi = range.getEnd();

    // A zero or inverted dB range has no usable scale, so every gain then maps to the vertical
    // centre.
    if (hi <= lo)
        return mGraphArea.getCentreY();

    // Clamped gain, top = high end: with range -12 to 12, area y 9 and height 100, 12 dB gives 9,
    // 0 dB gives 59 and -12 dB gives 109.
    return (juce::jlimit (lo, hi, gainDb) - hi) * mGraphArea.getHeight() / (lo - hi) + mGraphArea.getY();
}

juce::Point<float> EqualizerComponent::centreOf (const HorizonHandle& handle) const
{
    // A float centre, keeping the half pixel of an odd size that the integer getCentreInParent
    // drops.
    return { static_cast<float> (handle.getX()) + static_cast<float> (handle.getWidth()) / 2.0f,
             static_cast<float> (handle.getY()) + static_cast<float> (handle.getHeight()) / 2.0f };
}

void EqualizerComponent::placeHandle (int node, juce::Point<int> centre)
{
    auto& handle = *mHandles[node];
    // The handle's size must already be set, as resized does before placing.
    handle.setTopLeftPosition (centre.x - handle.getWidth() / 2, centre.y - handle.getHeight() / 2);
}

void EqualizerComponent::moveHandleToFrequency (int node, float frequency)
{
    auto& handle = *mHandles[node];
    // Only x follows the frequency; y stays at the handle's current centre.
    const auto x = roundToEven (mGraphArea.getX() + mGraphArea.getWidth() * frequencyToProportion (frequency));
    placeHandle (node, { x, handle.getCentreInParent().y });
}

void EqualizerComponent::moveHandleToGain (int node, float gainDb)
{
    auto& handle = *mHandles[node];
    // Only y follows the gain; x stays at the handle's current centre.
    placeHandle (node, { handle.getCentreInParent().x, roundToEven (gainToY (gainDb)) });
}

//==============================================================================
void EqualizerComponent::resized()
{
    // With width 114 and height 119 the area is x 7, y 9, 100 by 100.
    mGraphArea = { static_cast<float> (marginLeft), static_cast<float> (marginTop),
                   static_cast<float> (getWidth() - marginsAcross), static_cast<float> (getHeight() - marginsDown) };
    // One column per pixel of graph width, never negative when the component is narrower than the
    // margins.
    mNumColumns = juce::jmax (0, getWidth() - marginsAcross);

    mTotalResponse.clearQuick();
    // clearQuick keeps the storage; the zeros give computeResponse slots it can set by index.
    mTotalResponse.insertMultiple (0, 0.0f, mNumColumns);

    for (auto& response : mNodeResponses)
    {
        response.clearQuick();
        response.insertMultiple (0, 0.0f, mNumColumns);
    }

    // The handles go where their nodes are now; later parameter changes move them from there.
    for (int i = 0; i < numNodes; ++i)
    {
        const auto values = mNodeGraph.getNodeParameters (i);
        auto& handle = *mHandles[i];
        // Sized before placing, because placeHandle centres by the current size.
        handle.setSize (HorizonHandle::size, HorizonHandle::size);
        placeHandle (i, { roundToEven (mGraphArea.getX() + mGraphArea.getWidth() * frequencyToProportion (values.frequency)),
                          roundToEven (gainToY (values.gain)) });
    }

    // Column i sits at a whole pixel; the first is 20 Hz and the last 20 kHz.
    mColumnFrequencies.clearQuick();
    const auto gx = mGraphArea.getX(), gw = mGraphArea.getWidth();

    for (int i = 0; i < mNumColumns; ++i)
    {
        // Columns spread evenly, then floored to a whole pixel: with gx 7, gw 100 and 100 columns,
        // column 50 lands at 57.5, floors to 57, giving x 50. A single column sits at 0.
        const auto position = mNumColumns > 1 ? static_cast<float> (i) * gw / static_cast<float> (mNumColumns - 1) : 0.0f;
        const auto x = juce::jlimit (0.0f, gw, static_cast<float> (static_cast<int> (position + gx)) - gx);
        // x 50 of 100 is proportion 0.5, about 632 Hz; an empty area falls back to 20 Hz.
        mColumnFrequencies.add (gw > 0.0f ? proportionToFrequency (x / gw) : lowestFrequency);
    }

    for (int i = 0; i < numNodes; ++i)
        calcMagsForId (i);
}

//==============================================================================
void EqualizerComponent::calcMagsForId (int node)
{
    // One node's curve, then the total over all nodes, then a repaint.
    computeResponse (node);
    sumResponses();
    repaint();
}

void EqualizerComponent::computeResponse (int node)
{
    const auto values = mNodeGraph.getNodeParameters (node);

    FilterInfo filter;
    // The current processor rate is stored after the update so paint can tell when it has changed.
    filter.sampleRate = mProcessor.getSampleRate();
    filter.type = values.type;
    filter.frequency = values.frequency;
    filter.quality = values.quality;
    filter.gain = values.gain;
    filter.update();

    mResponseSampleRate = filter.sampleRate;
    auto& response = mNodeResponses.getReference (node);

    // Bounded by both sizes, so no array is read or written past its end.
    for (int i = 0; i < juce::jmin (response.size(), mColumnFrequencies.size()); ++i)
        response.set (i, static_cast<float> (filter.magnitudeDb (mColumnFrequencies[i])));
}

void EqualizerComponent::sumResponses()
{
    // Adding dB values across nodes gives the dB of the product of their magnitudes.
    for (int i = 0; i < mTotalResponse.size(); ++i)
    {
        float sum = 0.0f;
        for (const auto& response : mNodeResponses)
            sum += response[i];
        mTotalResponse.set (i, sum);
    }
}

void EqualizerComponent::recomputeIfSampleRateChanged()
{
    // The processor may learn its sample rate (or change it) while the display is open.
    if (mProcessor.getSampleRate() == mResponseSampleRate)
        return;

    // No repaint here, since this runs from inside paint.
    for (int i = 0; i < numNodes; ++i)
        computeResponse (i);

    sumResponses();
}

//==============================================================================
void EqualizerComponent::updateBandEdges()
{
    const auto selected = mNodeGraph.getSelection().getSelectedIndex();
    // With a negative selected index the earlier band edges are kept.
    if (selected < 0)
        return;

    // The band the solo stage lets through: below an LP or low-shelf node, above an HP or
    // high-shelf node, and 1/Q octaves around a peak.
    const auto values = mNodeGraph.getNodeParameters (selected);
    // Each side spans 0.5/Q octaves: Q 1 gives ratio 1.414, so 1000 Hz spans about 707 to 1414 Hz;
    // Q 2 gives about 841 to 1189 Hz.
    const auto ratio = std::pow (2.0, 0.5 / static_cast<double> (values.quality));
    const auto frequency = static_cast<double> (values.frequency);

    auto start = static_cast<double> (lowestFrequency), end = static_cast<double> (highestFrequency);

    switch (static_cast<FilterType> (values.type))
    {
        case FilterType::lowPass:
        case FilterType::lowShelf:
            end = frequency;
            break;
        case FilterType::highShelf:
        case FilterType::highPass:
            start = frequency;
            break;
        case FilterType::peak:
        // Any other value of the cast type, including unknown ones, takes the peak band clamped to
        // the axis.
        default:
            start = juce::jmax (frequency / ratio, static_cast<double> (lowestFrequency));
            end = juce::jmin (frequency * ratio, static_cast<double> (highestFrequency));
            break;
    }

    // The same frequency-to-pixel mapping the handles use, so the band edges line up with them.
    const auto toX = [this] (double f)
    { return roundToEven (mGraphArea.getX() + mGraphArea.getWidth() * frequencyToProportion (static_cast<float> (f))); };

    mBandStartX = toX (start);
    mBandEndX = toX (end);
}

bool EqualizerComponent::isAnythingHovered() const
{
    // The component's own hovered flag or any handle's flag counts.
    if (static_cast<bool> (getProperties()[OmbrelGeneralLookAndFeel::sHoveredIdentifier]))
        return true;

    for (auto* handle : mHandles)
        if (static_cast<bool> (handle->getProperties()[OmbrelGeneralLookAndFeel::sHoveredIdentifier]))
            return true;

    return false;
}

void EqualizerComponent::updateDimming()
{
    // Dimmed only while nothing is selected and nothing is hovered; any selection or hover gives
    // full opacity.
    const auto alpha = mNodeGraph.getSelection().getNumSelected() == 0 && ! isAnythingHovered() ? dimmedAlpha : 1.0f;

    // The component keeps its alpha in 8 bits.
    if (std::abs (getAlpha() - alpha) > 0.5f / 255.0f)
        setAlpha (alpha);
}

void EqualizerComponent::paint (juce::Graphics& g)
{
    // First, so the curve below uses responses for the current rate.
    recomputeIfSampleRateChanged();

    const auto gx = mGraphArea.getX(), gw = mGraphArea.getWidth();
    const auto n = mTotalResponse.size();

    // Rebuilt on every paint from the total; mouseMove also measures hover against this path.
    mResponseCurve.clear();
    mResponseCurve.preallocateSpace (3 * n);

    if (n > 0)
    {
        mResponseCurve.startNewSubPath (gx, gainToY (mTotalResponse[0]));
        for (int i = 1; i < n; ++i)
            mResponseCurve.lineTo (gx + static_cast<float> (i) * gw / static_cast<float> (n - 1), gainToY (mTotalResponse[i]));
    }

    // Refreshed on every paint so the band and the dimming follow the latest parameters, selection
    // and hover.
    updateBandEdges();
    updateDimming();

    g.setColour (colours::GRAPH_LINE);
    g.strokePath (mResponseCurve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const auto selected = mNodeGraph.getSelection().getSelectedIndex();

    if (static_cast<bool> (mNodeGraph.getSoloValue().getValue()) && selected >= 0)
    {
        const auto left = static_cast<float> (mBandStartX), right = static_cast<float> (mBandEndX);
        g.setColour (colours::GRAPH_SOLO_FILL_AREA.withAlpha (static_cast<juce::uint8> (0x1C)));
        // jmax keeps the width at zero if the edges come out reversed.
        g.fillRect (juce::Rectangle<float> (left, 0.0f, juce::jmax (0.0f, right - left), static_cast<float> (getHeight())));
    }
}

//==============================================================================
int EqualizerComponent::getHandleIndex (const juce::MouseEvent& e) const
{
    // An event with no component has no handle.
    if (e.eventComponent == nullptr)
        return -1;

    const auto& eventProperties = e.eventComponent->getProperties();
    // Events whose component carries handleIdKey give that value as the node; all others,
    // including the component itself, give -1.
    return eventProperties.contains (HorizonHandle::handleIdKey) ? static_cast<int> (eventProperties[HorizonHandle::handleIdKey]) : -1;
}

void EqualizerComponent::setHovered (bool hovered)
{
    // An unchanged flag causes no repaint.
    if (static_cast<bool> (getProperties()[OmbrelGeneralLookAndFeel::sHoveredIdentifier]) == hovered)
        return;

    getProperties().set (OmbrelGeneralLookAndFeel::sHoveredIdentifier, hovered);
    repaint();
}

void EqualizerComponent::mouseMove (const juce::MouseEvent& e)
{
    // Moves over a handle leave the component's hovered flag as it is.
    if (getHandleIndex (e) >= 0)
        return;

    juce::Point<float> nearest;
    mResponseCurve.getNearestPoint (e.position, nearest);
    // An empty path counts as not hovered, whatever getNearestPoint left in nearest.
    setHovered (! mResponseCurve.isEmpty() && e.position.getDistanceFrom (nearest) < hoverDistance);
}

void EqualizerComponent::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void EqualizerComponent::mouseExit (const juce::MouseEvent& e)
{
    // Leaving a handle keeps the flag; only leaving the component itself clears it.
    if (getHandleIndex (e) < 0)
    {
        getProperties().set (OmbrelGeneralLookAndFeel::sHoveredIdentifier, false);
        repaint();
    }
}

//==============================================================================
void EqualizerComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto node = getHandleIndex (e);

    if (node < 0)
    {
        beginLassoFrom (e);
        return;
    }

    selectForHandlePress (node, e.mods);

    const auto& handle = *mHandles[node];
    // Offset of the press from the handle centre, so during a drag the handle keeps the same spot
    // under the pointer.
    mGrabOffset = e.getEventRelativeTo (this).position - centreOf (handle);

    auto& selection = mNodeGraph.getSelection();
    // Closes gestures left from an earlier press first, so no parameter is begun twice.
    endGestures();

    for (int i = 0; i < numNodes; ++i)
    {
        if (! selection.isSelected (i))
            continue;

        const auto& set = mNodeGraph.getParameterSet (i);
        beginGesture (set.frequency);
        beginGesture (set.gain);
        // Bit i marks node i's open gestures for endGestures.
        mNodesInGesture |= 1u << i;
    }
}

void EqualizerComponent::beginLassoFrom (const juce::MouseEvent& e)
{
    auto& selection = mNodeGraph.getSelection();
    // Solo is switched off at every lasso start.
    mNodeGraph.getSoloValue() = false;

    // A lasso starts from nothing, so the same lasso always selects the same nodes. With Shift,
    // Cmd or Alt it starts from the nodes selected now and adds to them or toggles them.
    juce::Array<HorizonHandle*> start;

    if (anyModifierForLasso (e.mods))
    {
        for (int i = 0; i < numNodes; ++i)
            if (selection.isSelected (i))
                start.add (mHandles[i]);
    }
    else
    {
        selection.reset();
    }

    mLassoSelection = juce::SelectedItemSet<HorizonHandle*> (start);
    mLasso.beginLasso (e, this);
    // mouseDrag and mouseUp only pass events to the lasso while this is set.
    mLassoActive = true;
}

void EqualizerComponent::selectForHandlePress (int node, const juce::ModifierKeys& mods)
{
    auto& selection = mNodeGraph.getSelection();

    if (mods.isShiftDown())
    {
        const auto wasSelected = selection.isSelected (node);
        // Shift toggles the pressed node and leaves the others as they are.
        selection.set (node, ! wasSelected);

        // Solo belongs to a single node.
        if (! wasSelected && selection.getNumSelected() > 1)
            mNodeGraph.getSoloValue() = false;

        return;
    }

    // Pressing a node of the selection keeps the selection, so the group can be dragged.
    if (! selection.isSelected (node))
    {
        // A plain press on an unselected node makes it the only selected one.
        selection.reset();
        selection.set (node, true);
    }
}

void EqualizerComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (mLassoActive)
        mLasso.dragLasso (e);

    const auto node = getHandleIndex (e);

    // A handle that a Shift press has just deselected is not dragged.
    if (node >= 0 && mNodeGraph.getSelection().isSelected (node))
        dragSelectedHandles (node, e);
}

void EqualizerComponent::dragSelectedHandles (int grabbedNode, const juce::MouseEvent& e)
{
    const auto gx = mGraphArea.getX(), gy = mGraphArea.getY();
    const auto gw = mGraphArea.getWidth(), gh = mGraphArea.getHeight();
    auto& selection = mNodeGraph.getSelection();

    // Target centre for the grabbed handle, kept inside the graph area.
    auto target = e.getEventRelativeTo (this).position - mGrabOffset;
    target.x = juce::jlimit (gx, gx + gw, target.x);
    target.y = juce::jlimit (gy, gy + gh, target.y);

    // From the grabbed handle's integer centre, so the whole group shifts by this amount.
    auto delta = target - mHandles[grabbedNode]->getCentreInParent().toFloat();

    // The selected handles move as one rigid group that stays inside the graph area.
    for (int j = 0; j < numNodes; ++j)
    {
        if (! selection.isSelected (j))
            continue;

        // Shrinks delta whenever a selected handle would leave the area: with area x 7 to 107, a
        // handle at 100 and delta +20, moved is 120, so delta drops by 13 to 7.
        const auto moved = centreOf (*mHandles[j]) + delta;

        if (moved.x > gx + gw)
            delta.x -= moved.x - (gx + gw);
        else if (moved.x < gx)
            delta.x += gx - moved.x;

        if (moved.y > gy + gh)
            delta.y -= moved.y - (gy + gh);
        else if (moved.y < gy)
            delta.y += gy - moved.y;
    }

    const auto range = mNodeGraph.getDbRange();

    for (int j = 0; j < numNodes; ++j)
    {
        if (! selection.isSelected (j))
            continue;

        const auto& handle = *mHandles[j];
        const auto centre = centreOf (handle);
        // Floored to whole pixels and clamped to the area before mapping back to values; no handle
        // is moved here, only parameters are written.
        const auto xOffset = juce::jlimit (0.0f, gw, static_cast<float> (static_cast<int> (centre.x + delta.x)) - gx);
        const auto yOffset = juce::jlimit (0.0f, gh, static_cast<float> (static_cast<int> (centre.y + delta.y)) - gy);

        const auto frequency = gw > 0.0f ? proportionToFrequency (xOffset / gw) : lowestFrequency;
        // yOffset 0 (top) gives the range end and gh its start: with -12 to 12 dB and gh 100,
        // yOffset 25 gives 6 dB. An empty area writes 0 dB.
        const auto gain = gh > 0.0f ? range.getEnd() + (range.getStart() - range.getEnd()) * yOffset / gh : 0.0f;

        const auto& set = mNodeGraph.getParameterSet (j);
        setIfDifferent (set.frequency, frequency);
        setIfDifferent (set.gain, gain);
    }
}

void EqualizerComponent::mouseUp (const juce::MouseEvent& e)
{
    if (mLassoActive)
    {
        mLasso.endLasso();
        mLassoActive = false;
    }

    // Only a release on a handle ends the gestures that its press opened.
    if (getHandleIndex (e) >= 0)
    {
        mGrabOffset = {};
        endGestures();
    }
}

void EqualizerComponent::endGestures()
{
    for (int i = 0; i < numNodes; ++i)
    {
        if ((mNodesInGesture & (1u << i)) == 0)
            continue;

        const auto& set = mNodeGraph.getParameterSet (i);
        endGesture (set.frequency);
        endGesture (set.gain);
    }

    // Cleared so a later call ends nothing twice.
    mNodesInGesture = 0;
}

void EqualizerComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double-clicking any handle resets every selected node, not only that one.
    if (getHandleIndex (e) >= 0)
        resetSelectedNodes();
}

void EqualizerComponent::resetSelectedNodes()
{
    auto& selection = mNodeGraph.getSelection();

    for (int i = 0; i < numNodes; ++i)
    {
        if (! selection.isSelected (i))
            continue;

        const auto& defaults = descriptorOf (i);
        const auto& set = mNodeGraph.getParameterSet (i);

        // All four parameters are begun before any write and ended after the last.
        for (auto* parameter : std::initializer_list<juce::RangedAudioParameter*> { set.frequency, set.gain, set.quality, set.type })
            beginGesture (parameter);

        setIfDifferent (set.frequency, defaults.frequency.defaultValue);
        setIfDifferent (set.gain, defaults.gain.defaultValue);
        setIfDifferent (set.quality, defaults.quality.defaultValue);
        // The default choice index is written as a float parameter value.
        setIfDifferent (set.type, static_cast<float> (defaults.type.defaultIndex));

        for (auto* parameter : std::initializer_list<juce::RangedAudioParameter*> { set.frequency, set.gain, set.quality, set.type })
            endGesture (parameter);
    }
}

void EqualizerComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel over the empty display does nothing, and goes no further either.
    const auto node = getHandleIndex (e);
    if (node < 0)
        return;

    auto& selection = mNodeGraph.getSelection();

    // The wheel over an unselected handle first makes it the only selected node.
    if (! selection.isSelected (node))
    {
        selection.reset();
        selection.set (node, true);
    }

    stepSelectedQualities (wheel.deltaY);
}

void EqualizerComponent::stepSelectedQualities (float wheelDelta)
{
    // Wheel movement turns into quality steps of 0.1 per 0.15; the rest waits for the next event.
    mWheelAccumulator += wheelDelta;
    auto& selection = mNodeGraph.getSelection();

    for (int i = 0; i < numNodes; ++i)
    {
        if (! selection.isSelected (i))
            continue;

        auto* quality = mNodeGraph.getParameterSet (i).quality;
        if (quality == nullptr)
            continue;

        auto q = quality->get();
        // Each node starts from the same accumulated amount, so all selected nodes take the same
        // number of steps.
        auto remaining = mWheelAccumulator;

        beginGesture (quality);

        // Strict comparisons: exactly 0.15 gives no step, 0.35 gives two steps with 0.05 left.
        while (remaining < -wheelStep)
        {
            q -= qualityStep;
            setIfDifferent (quality, q);
            remaining += wheelStep;
        }

        while (remaining > wheelStep)
        {
            q += qualityStep;
            setIfDifferent (quality, q);
            remaining -= wheelStep;
        }

        endGesture (quality);
    }

    // Keeps only the remainder for the next event, between -0.15 and 0.15; 0.35 becomes 0.05.
    while (mWheelAccumulator < -wheelStep)
        mWheelAccumulator += wheelStep;

    while (mWheelAccumulator > wheelStep)
        mWheelAccumulator -= wheelStep;
}

//==============================================================================
void EqualizerComponent::findLassoItemsInArea (juce::Array<HorizonHandle*>& results, const juce::Rectangle<int>& area)
{
    // A handle counts by its integer centre; addIfNotAlreadyThere keeps results free of
    // duplicates.
    for (auto* handle : mHandles)
        if (area.contains (handle->getCentreInParent()))
            results.addIfNotAlreadyThere (handle);
}

juce::SelectedItemSet<HorizonHandle*>& EqualizerComponent::getLassoSelection()
{
    return mLassoSelection;
}

void EqualizerComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    mReference.node = -1;
    auto& selection = mNodeGraph.getSelection();

    for (int i = 0; i < numNodes; ++i)
    {
        // Writes only nodes whose state differs from the lasso set, so each change touches just
        // the nodes the lasso added or removed.
        const auto inLasso = mLassoSelection.isSelected (mHandles[i]);
        if (selection.isSelected (i) != inLasso)
            selection.set (i, inLasso);
    }
}
} // namespace ombrel::node_graph::gui
