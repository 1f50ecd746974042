#pragma once

#include <juce_core/juce_core.h>

namespace render_bench
{
/** A session's drum stems, each a different drum with its bleed, written as 24-bit stereo WAV.
    The same count and length give the same files. */
struct StemFolder
{
    static constexpr double sampleRate = 48000.0;

    /** Writes `stems` files of `seconds` each into the folder (emptied first); their names, in order. */
    static juce::Array<juce::File> write (const juce::File& folder, int stems, double seconds);
};
} // namespace render_bench
