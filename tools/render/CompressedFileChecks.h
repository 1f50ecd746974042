#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ombrel::render
{
// What JUCE's FLAC and Ogg Vorbis readers do not check: that the file holds all it claims to.

/** Decodes a FLAC stream from its start to its end and counts the frames it really holds, or
    nothing when it cannot be decoded. JUCE's reader takes the count its header states and
    fills whatever the file lacks with silence. Leaves the stream at its start. */
std::optional<juce::int64> countFlacFrames (juce::InputStream& stream);

/** An Ogg stream's length is where its last page ends. A file whose last page is cut short, or
    lacks the end-of-stream mark every writer puts on it, was cut: fails with the reason (no file
    name in it). Leaves the stream at its start. */
juce::Result checkOggEnding (juce::InputStream& stream);
} // namespace ombrel::render
