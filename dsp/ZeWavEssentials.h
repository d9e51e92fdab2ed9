#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The two chunks of a WAVE file that hold sound, its format and its data, and a stream of a WAVE
// file that holds those two alone.
//
// JUCE's WAV reader parses every chunk it meets: the XML of iXML and axml chunks with a parser that
// recurses once per nesting level and pools every attribute name for good, and the labels of a
// cue list, each of which reads to the end of the file when its length says so. A response's
// metadata is of no use to the cabinet, so the reader is given the stream made here instead of the
// file: whatever else a file holds never reaches those parsers.
//
// Finding the chunks reads their headers alone, from the start up to the data chunk, never a body
// but the format's; a file holding more than mostChunks chunks before its data is refused, so a
// file of nothing but empty chunks costs no more than that many reads.
//
// Not thread-safe; one reader at a time, never the audio thread.
class ZeWavEssentials
{
public:
    // Real files hold a dozen chunks or so before their sound (format, broadcast extension, iXML,
    // cue lists, padding).
    static constexpr int mostChunks = 1024;
    // JUCE's reader reads no more of a format chunk: the extensible format's fields end here.
    static constexpr int formatBytesRead = 40;

    // Walks a RIFF or RF64 WAVE file from the stream's start up to its first data chunk. False when
    // it is not one, has no format chunk before its data (or no data), holds more than mostChunks
    // chunks before it, or has a chunk before it that claims more bytes than the file holds. The
    // data itself may be cut short: the reader reads silence for what is missing.
    bool find (juce::InputStream& in);

    // The last format chunk before the data, as far as JUCE's reader reads it.
    const juce::MemoryBlock& getFormat() const noexcept { return format; }

    // A WAVE file of the format chunk and the data chunk alone, the data as its header declares
    // it (RF64's 64-bit length as a plain RIFF one: no file of RF64 size is ever read), its bytes
    // read from `source`, the stream that `find` walked.
    std::unique_ptr<juce::InputStream> createStream (std::unique_ptr<juce::InputStream> source) const;

private:
    class Stream;

    juce::MemoryBlock format;
    juce::int64 dataStart = 0;
    juce::int64 dataLength = 0;
    juce::int64 total = 0;
};
