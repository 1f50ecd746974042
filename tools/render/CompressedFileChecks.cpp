/*
 * Checks that FLAC and Ogg files really hold what they claim. countFlacFrames drives libFLAC's
 * stream decoder over a juce::InputStream through three callbacks: readBytes feeds it, countFrames
 * adds each decoded frame's block size to a Count passed as client data, and ignoreError lets
 * frames that fail their check be skipped. checkOggEnding reads only the stream's tail and
 * searches backwards for the page that ends exactly at the file's end. Both rewind the stream to
 * its start before they return.
 */
#include "render/CompressedFileChecks.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <memory>
#include <vector>

namespace ombrel::render
{
namespace
{
    // The state the callbacks share through the decoder's client-data pointer; it lives on
    // countFlacFrames' stack for one decode.
    struct Count
    {
        juce::InputStream& stream;
        juce::int64 frames = 0;
    };

    FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& count = *static_cast<Count*> (data);
        // Caps each request at 1 << 20 bytes, so libFLAC's size_t request fits the int that read
        // takes.
        const auto got = count.stream.read (buffer, static_cast<int> (juce::jmin<size_t> (*bytes, 1 << 20)));
        *bytes = static_cast<size_t> (juce::jmax (0, got));
        // A read of zero bytes, or a failed one (negative, reported as zero bytes), tells the
        // decoder the stream has ended.
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    FLAC__StreamDecoderWriteStatus countFrames (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        // blocksize is the frame's sample count per channel, so the sum is in audio frames, not
        // FLAC frames.
        static_cast<Count*> (data)->frames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // A frame that fails its check is skipped, and so missing from the count; trailing bytes
    // that are no frame (a tag some tools append) cost nothing.
    void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    struct DecoderDeleter
    {
        void operator() (FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete (decoder); }
    };
} // namespace

std::optional<juce::int64> countFlacFrames (juce::InputStream& stream)
{
    // The deleter frees the decoder on every return path, including a failed init.
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr)
        return std::nullopt;

    Count count { stream };
    // The decoder must start at the stream's first byte whatever the caller's position.
    stream.setPosition (0);

    // The seek, tell, length, eof and metadata callbacks are null, so the decoder reads the stream
    // once, front to back.
    const auto ready = FLAC__stream_decoder_init_stream (decoder.get(), readBytes, nullptr, nullptr, nullptr, nullptr,
                                                         countFrames, nullptr, ignoreError, &count)
                       == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    // A true return alone does not count as decoded: the decoder must also report END_OF_STREAM,
    // or the result is nullopt.
    const auto decoded = ready && FLAC__stream_decoder_process_until_end_of_stream (decoder.get())
                         && FLAC__stream_decoder_get_state (decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM;
    FLAC__stream_decoder_finish (decoder.get());
    stream.setPosition (0);

    if (! decoded)
        return std::nullopt;
    return count.frames;
}

juce::Result checkOggEnding (juce::InputStream& stream)
{
    // A page is at most 27 + 255 + 255 * 255 bytes, so the last one starts within that of the end.
    constexpr juce::int64 largestPage = 27 + 255 + 255 * 255;
    // Worked numbers: largestPage is 65307; a 100000-byte file is read from 34693, and a 1000-byte
    // file whole, from 0.
    const auto size = stream.getTotalLength();
    const auto tailStart = juce::jmax<juce::int64> (0, size - largestPage);

    std::vector<unsigned char> tail (static_cast<size_t> (size - tailStart));
    stream.setPosition (tailStart);
    const auto got = stream.read (tail.data(), static_cast<int> (tail.size()));
    stream.setPosition (0);
    // A short read fails the check before any page is searched.
    if (got != static_cast<int> (tail.size()))
        return juce::Result::fail ("damaged: it cannot be read to its end");

    // The last capture pattern whose page header parses and whose page ends where the file does.
    for (auto at = static_cast<juce::int64> (tail.size()) - 27; at >= 0; --at)
    {
        const auto* page = tail.data() + at;
        // A candidate needs the capture pattern and stream structure version 0; a tail shorter
        // than 27 bytes has no candidate, so the check fails.
        if (std::memcmp (page, "OggS", 4) != 0 || page[4] != 0)
            continue;

        // Byte 26 counts the segment table's entries, which follow the 27-byte header.
        const auto segments = page[26];
        if (at + 27 + segments > static_cast<juce::int64> (tail.size()))
            continue;

        // The body is the sum of the lacing values: segments 255 and 10 give 265 bytes, so the
        // page spans 27 + 2 + 265 = 294.
        juce::int64 bodyBytes = 0;
        for (int i = 0; i < segments; ++i)
            bodyBytes += page[27 + i];

        // Only a page ending exactly at the file's end is the last one; an "OggS" inside an
        // earlier page's data fails here.
        if (at + 27 + segments + bodyBytes != static_cast<juce::int64> (tail.size()))
            continue;

        // Bit 0x04 of the header type byte marks end of stream.
        return (page[5] & 0x04) != 0 ? juce::Result::ok() : juce::Result::fail ("damaged: it ends without its last page (cut short)");
    }

    return juce::Result::fail ("damaged: its last page is cut short");
}
} // namespace ombrel::render
