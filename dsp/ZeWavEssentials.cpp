/*
 * Walks the chunk headers of a RIFF or RF64 WAVE file to keep its last format chunk and the start
 * and claimed length of its data chunk. It then builds a stream that serves a header made of just
 * those two chunks, followed by the data bytes read from the source. createStream() relies on the
 * format, dataStart, dataLength and total that a successful find() leaves behind. The stream owns
 * the source and seeks in it on every read, so header and data share one position counter.
 */
#include "dsp/ZeWavEssentials.h"

#include <algorithm>
#include <cstring>

namespace
{
// The four tag characters read as a little-endian int, the value readInt() gives for the same four
// bytes of a file, so tags compare as plain ints.
int chunkId (const char (&name)[5]) noexcept
{
    return (int) juce::ByteOrder::littleEndianInt (name);
}
} // namespace

// The synthesised header, then the data's bytes as `source` holds them, up to its end.
class ZeWavEssentials::Stream : public juce::InputStream
{
public:
    // The length covers the header plus only the data bytes the file actually held (available), so
    // data cut short ends the stream early while the header still declares the full claimed
    // length.
    Stream (std::unique_ptr<juce::InputStream> sourceToUse, juce::MemoryBlock headerToUse, juce::int64 start, juce::int64 available)
        : source (std::move (sourceToUse)), header (std::move (headerToUse)), dataStart (start),
          length ((juce::int64) header.getSize() + available)
    {
    }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Out-of-range positions are clamped to [0, length] and still report success.
        position = juce::jlimit ((juce::int64) 0, length, newPosition);
        return true;
    }

    int read (void* destination, int bytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;
        const auto headerSize = (juce::int64) header.getSize();

        // Header bytes come from memory first. A stream position p past the header maps to source
        // byte dataStart + p - headerSize: with a 16-byte format the header is 44 bytes, so with
        // dataStart 1000, position 46 reads source byte 1002.
        if (bytes > 0 && position < headerSize)
        {
            const int n = (int) std::min ((juce::int64) bytes, headerSize - position);
            std::memcpy (out, static_cast<const char*> (header.getData()) + position, (size_t) n);
            done += n;
            position += n;
        }

        // A failed seek or a short source read returns fewer bytes than asked; only a positive
        // count moves the position on.
        if (done < bytes && position < length && source->setPosition (dataStart + position - headerSize))
        {
            const int n = source->read (out + done, (int) std::min ((juce::int64) (bytes - done), length - position));
            if (n > 0)
            {
                done += n;
                position += n;
            }
        }
        return done;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    const juce::MemoryBlock header;
    const juce::int64 dataStart;
    const juce::int64 length;
    juce::int64 position = 0;
};

bool ZeWavEssentials::find (juce::InputStream& in)
{
    format.reset();
    // total bounds every check below: chunk bodies, the ds64 sizes and the end of the walk.
    total = in.getTotalLength();
    if (total < 12 || ! in.setPosition (0))
        return false;

    const int container = in.readInt();
    const bool rf64 = container == chunkId ("RF64");
    if (! rf64 && container != chunkId ("RIFF"))
        return false;

    // All positions and lengths are 64-bit and at most twice the file's length: nothing wraps.
    juce::int64 end = (juce::int64) (juce::uint32) in.readInt() + 8;
    if (in.readInt() != chunkId ("WAVE"))
        return false;

    juce::int64 position = 12;
    juce::int64 rf64DataLength = 0;

    if (rf64)
    {
        if (in.readInt() != chunkId ("ds64"))
            return false;

        const juce::int64 length = (juce::uint32) in.readInt();
        // The ds64 body starts at offset 20, after the 12-byte file header and its own 8-byte
        // chunk header. A body shorter than 28 bytes, or one running past the file's end, is
        // refused.
        if (length < 28 || 20 + length > total)
            return false;

        const auto riffLength = (juce::uint64) in.readInt64();
        // A 64-bit RIFF size at or beyond the file's length ends the walk at the file's end; the
        // unsigned cast also sends negative sizes there.
        end = riffLength >= (juce::uint64) total ? total : (juce::int64) riffLength + 8;
        rf64DataLength = in.readInt64();
        if (rf64DataLength < 0 || rf64DataLength > total)
            return false;

        // Chunks are word-aligned, so an odd length is followed by one pad byte: a 28-byte ds64
        // puts the next chunk at 48.
        position = 20 + length + (length & 1);
    }

    end = std::min (end, total);
    // `chunks`: how many the walk has passed.
    for (int chunks = 0; position + 8 <= end; ++chunks)
    {
        if (chunks > mostChunks || ! in.setPosition (position))
            return false;

        const int id = in.readInt();
        const juce::int64 length = (juce::uint32) in.readInt();
        const juce::int64 body = position + 8;

        if (id == chunkId ("data"))
        {
            // A zero-length fmt chunk also leaves format empty, so the data chunk after it is
            // refused too.
            if (format.isEmpty())
                return false;

            dataStart = body;
            // An RF64 file keeps the data's length in its ds64 chunk; 0 there gives no frames.
            dataLength = rf64 ? rf64DataLength : length;
            return true;
        }

        // Only chunks before the data are checked this way; the data chunk may claim more than the
        // file holds.
        if (body + length > total)
            return false;

        if (id == chunkId ("fmt "))
        {
            // Keeps at most formatBytesRead bytes: an 18-byte format keeps 18, a 60-byte one keeps
            // 40. A later fmt chunk replaces an earlier one.
            format.setSize ((size_t) std::min (length, (juce::int64) formatBytesRead), true);
            if (in.read (format.getData(), (int) format.getSize()) != (int) format.getSize())
                return false;
        }

        position = body + length + (length & 1);
    }

    return false;
}

std::unique_ptr<juce::InputStream> ZeWavEssentials::createStream (std::unique_ptr<juce::InputStream> source) const
{
    const auto formatSize = (juce::int64) format.getSize();
    // The data bytes the file holds after dataStart, at most dataLength and never negative.
    const auto available = juce::jlimit ((juce::int64) 0, dataLength, total - dataStart);

    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    // The RIFF size counts the WAVE tag, the fmt header with its body and pad byte, the data
    // header and the declared data length, capped to 32 bits. A 16-byte format with 1000 data
    // bytes gives 4+8+16+0+8+1000 = 1036.
    header.writeInt ((int) (juce::uint32) std::min ((juce::int64) 0xffffffff, 4 + 8 + formatSize + (formatSize & 1) + 8 + dataLength));
    header.write ("WAVE", 4);
    header.write ("fmt ", 4);
    // The size written is the size kept, at most formatBytesRead, not the length the file gave.
    header.writeInt ((int) formatSize);
    header << format;
    if ((formatSize & 1) != 0)
        header.writeByte (0);
    header.write ("data", 4);
    header.writeInt ((int) (juce::uint32) std::min ((juce::int64) 0xffffffff, dataLength));

    return std::make_unique<Stream> (std::move (source), header.getMemoryBlock(), dataStart, available);
}
