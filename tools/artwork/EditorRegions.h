#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where the editor puts its components, in natural pixels of the 450 x 430 interface. The
    background frames these regions, so it must change together with the editor's layout. */
namespace artwork::regions
{
constexpr int naturalWidth = 450;
constexpr int naturalHeight = 430;
/** The background is stored at three times the natural size and drawn scaled by a third. */
constexpr int storedScale = 3;

inline const juce::Rectangle<int> header { 0, 0, naturalWidth, 46 };

/** The input level meter's two bars with their clip boxes; the fader pair lies over the input bar. */
inline const juce::Rectangle<int> meter { 21, 46, 54, 174 };
inline const juce::Rectangle<int> inputBar { 21, 46, 16, 174 };
inline const juce::Rectangle<int> outputBar { 59, 46, 16, 174 };
constexpr int clipBoxHeight = 29;
inline const juce::Rectangle<int> faderPair { 20, 63, 18, 157 };

/** Node-graph frame: a 17-pixel top bar above the display (equaliser, spectrum, gate view, lines). */
inline const juce::Rectangle<int> nodeGraph { 84, 46, 366, 174 };
inline const juce::Rectangle<int> topBar { 84, 46, 366, 17 };
inline const juce::Rectangle<int> display { 84, 63, 366, 157 };
/** The equaliser's own graph area inside the display (20 Hz to 20 kHz, -24 to +24 dB). */
inline const juce::Rectangle<int> equaliserGraph { 91, 72, 352, 138 };

inline const juce::Rectangle<int> flipButton { 397, 42, 24, 24 };
inline const juce::Rectangle<int> listenButton { 425, 42, 24, 24 };
/** Both icon buttons draw their image inside this indent. */
constexpr int iconEdgeIndent = 7;

/** Tab row: SIDE-CHAIN, CURVE, Dynamics, DEBLEED, with one free pixel after each. */
constexpr int tabRowTop = 221;
constexpr int tabRowHeight = 28;
inline const std::array<juce::Rectangle<int>, 4> tabs { { { 0, tabRowTop, 112, tabRowHeight },
                                                          { 113, tabRowTop, 112, tabRowHeight },
                                                          { 226, tabRowTop, 111, tabRowHeight },
                                                          { 338, tabRowTop, 111, tabRowHeight } } };

inline const juce::Rectangle<int> panel { 0, 250, naturalWidth, 150 };
inline const juce::Rectangle<int> presetBar { 0, 400, naturalWidth, 30 };

/** The gate panel's dials are 71 x 47; these are the groups they form, in panel coordinates. */
constexpr int dialWidth = 71;
constexpr int dialHeight = 47;
inline const std::array<juce::Rectangle<int>, 5> gateDialGroups { {
    { 17, 17, 2 * dialWidth, dialHeight },  // input gain, spike
    { 189, 17, dialWidth, dialHeight },     // floor
    { 290, 17, 2 * dialWidth, dialHeight }, // attack, hold
    { 55, 83, 2 * dialWidth, dialHeight },  // threshold, return
    { 252, 83, 2 * dialWidth, dialHeight }, // release (or its synced twin), lookahead
} };

/** The sync switch draws its icon unscaled at its origin, in panel coordinates. */
inline const juce::Point<int> syncSwitchOrigin { 308, 84 };

/** Preset bar: previous and next at the left, load and save at the right, the name between. */
inline const juce::Rectangle<int> presetPreviousNext { 8, 408, 30, 15 };
inline const juce::Rectangle<int> presetLoadSave { 405, 408, 37, 15 };
} // namespace artwork::regions
