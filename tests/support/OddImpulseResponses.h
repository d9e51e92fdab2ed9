#pragma once

// WAV files that no real impulse response is, and beside them odd ones that real responses are,
// in one table: every path that reads an impulse response (the cabinet stage, its panel, preset
// loads and host states) is tested against it, and the fuzz target of impulse-response files
// starts from it. The files are written byte by byte, so a header can say what no writer would.

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace oddresponses
{
// A chunk as a WAV file holds it: name, length (as the body's, unless stated otherwise), body, and
// the pad byte after an odd length.
inline juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& body, juce::int64 statedLength = -1)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    out.writeInt ((int) (statedLength >= 0 ? statedLength : (juce::int64) body.getSize()));
    out << body;
    if (body.getSize() % 2 != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// A WAVE file of these chunks; an RF64 one states its sizes in its ds64 chunk alone.
inline juce::MemoryBlock riff (const char* container, std::initializer_list<juce::MemoryBlock> chunks)
{
    juce::MemoryOutputStream body;
    for (const auto& c : chunks)
        body << c;

    juce::MemoryOutputStream out;
    out.write (container, 4);
    out.writeInt (std::strcmp (container, "RF64") == 0 ? -1 : (int) (4 + body.getDataSize()));
    out.write ("WAVE", 4);
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

inline juce::MemoryBlock fmtChunk (int tag, int channels, juce::uint32 rate, int bits, const juce::MemoryBlock& extension = {})
{
    juce::MemoryOutputStream body;
    body.writeShort ((short) tag);
    body.writeShort ((short) channels);
    body.writeInt ((int) rate);
    body.writeInt ((int) (rate * (juce::uint32) (channels * bits / 8)));
    body.writeShort ((short) (channels * bits / 8));
    body.writeShort ((short) bits);
    body << extension;
    return chunk ("fmt ", body.getMemoryBlock());
}

// A WAV file field by field. Samples are interleaved floats, stored as unsigned bytes at 8 bits,
// 16-bit integers at 16 and IEEE floats (as they are, NaN included) at 32.
struct Wav
{
    juce::uint32 rate = 48000;
    int channels = 1;
    int bits = 16;
    std::vector<float> samples;
    // A chunk after the data, header included.
    juce::MemoryBlock trailingChunk;
    // A chunk between the format and the data, header included.
    juce::MemoryBlock leadingChunk;

    juce::MemoryBlock bytes() const
    {
        juce::MemoryOutputStream data;
        for (auto x : samples)
        {
            if (bits == 8)
                data.writeByte ((char) (juce::uint8) juce::jlimit (0, 255, 128 + (int) std::lround (x * 127.0f)));
            else if (bits == 16)
                data.writeShort ((short) juce::jlimit (-32767, 32767, (int) std::lround (x * 32767.0f)));
            else
                data.writeFloat (x);
        }
        return riff ("RIFF", { fmtChunk (bits == 32 ? 3 : 1, channels, rate, bits), leadingChunk, chunk ("data", data.getMemoryBlock()),
                               trailingChunk });
    }
};

// A decaying response, the same for every call.
inline std::vector<float> decaying (int length, float peak = 0.8f)
{
    std::vector<float> out ((size_t) length);
    juce::Random random (1234);
    const float decay = std::pow (0.001f, 1.0f / (float) length);
    float envelope = peak;
    for (auto& x : out)
    {
        x = (random.nextFloat() * 2.0f - 1.0f) * envelope;
        envelope *= decay;
    }
    return out;
}

inline Wav at (juce::uint32 rate, int frames, int bits = 16)
{
    return { rate, 1, bits, decaying (frames), {} };
}

inline Wav withSample (float value)
{
    auto wav = at (48000, 2000, 32);
    wav.samples[100] = value;
    return wav;
}

// The fields WAVE_FORMAT_EXTENSIBLE adds, with the sub-format of integer PCM or of IEEE floats.
inline juce::MemoryBlock extensibleFields (int bits, int channelMask, bool floating)
{
    juce::MemoryOutputStream out;
    out.writeShort (22);
    out.writeShort ((short) bits);
    out.writeInt (channelMask);
    const juce::uint8 subFormat[16] = { (juce::uint8) (floating ? 3 : 1), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    out.write (subFormat, sizeof (subFormat));
    return out.getMemoryBlock();
}

// Samples interleaved over the channels, each channel at its own level (the first at full):
// unsigned bytes at 8 bits, little-endian integers at 16, 24 and 32, or IEEE floats.
inline juce::MemoryBlock encoded (const std::vector<float>& response, int channels, int bits, bool floating)
{
    juce::MemoryOutputStream out;
    for (auto x : response)
        for (int c = 0; c < channels; ++c)
        {
            const double v = (double) x / (c + 1);
            if (floating)
                out.writeFloat ((float) v);
            else if (bits == 8)
                out.writeByte ((char) (juce::uint8) (128 + std::lround (v * 127.0)));
            else
            {
                const auto full = std::llround (v * (double) ((1LL << (bits - 1)) - 1));
                for (int b = 0; b < bits / 8; ++b)
                    out.writeByte ((char) ((full >> (8 * b)) & 0xff));
            }
        }
    return out.getMemoryBlock();
}

struct Format
{
    const char* name;
    juce::MemoryBlock bytes;
};

// Every layout and sample format the cabinet reads, each a short response, with `extra` (whole
// chunks) between the format and the data.
inline std::vector<Format> formats (const juce::MemoryBlock& extra = {})
{
    const auto response = decaying (300);
    const auto plain = [&] (int tag, int channels, juce::uint32 rate, int bits, const juce::MemoryBlock& extension = {})
    {
        const bool floating = tag == 3 || (tag == 0xfffe && static_cast<const juce::uint8*> (extension.getData())[8] == 3);
        return riff ("RIFF", { fmtChunk (tag, channels, rate, bits, extension), extra, chunk ("data", encoded (response, channels, bits, floating)) });
    };

    const auto data24 = encoded (response, 1, 24, false);
    juce::MemoryOutputStream ds64;
    ds64.writeInt64 (4 + 36 + 24 + (juce::int64) extra.getSize() + 8 + (juce::int64) data24.getSize());
    ds64.writeInt64 ((juce::int64) data24.getSize());
    ds64.writeInt64 (0);
    ds64.writeInt (0);

    return {
        { "16bit", plain (1, 1, 48000, 16) },
        { "8bit-8khz", plain (1, 1, 8000, 8) },
        { "24bit", plain (1, 1, 96000, 24) },
        { "32bit-integer", plain (1, 1, 48000, 32) },
        { "float-384khz", plain (3, 1, 384000, 32) },
        { "stereo-44khz", plain (1, 2, 44100, 16) },
        { "extensible-float", plain (0xfffe, 1, 48000, 32, extensibleFields (32, 4, true)) },
        { "extensible-24bit-4ch", plain (0xfffe, 4, 48000, 24, extensibleFields (24, 0x33, false)) },
        { "rf64", riff ("RF64", { chunk ("ds64", ds64.getMemoryBlock()), fmtChunk (1, 1, 48000, 24), extra, chunk ("data", data24, 0xffffffff) }) },
    };
}

// Metadata of the shapes that once reached the framework's own parsers from a usable response:
// XML nested `depth` elements deep (an iXML or axml chunk: its parser recursed once per level),
// XML of one element with `count` attributes of distinct names (each name is pooled for good, at
// a cost that grows with the pool), and a list of `records` cue labels whose lengths read
// 0xffffffff (each label read the rest of the file: time and memory in the square of its size).
inline juce::MemoryBlock nestedXml (int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
        out.write ("<a>", 3);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock xmlOfManyAttributes (int count)
{
    juce::MemoryOutputStream out;
    out << "<BWFXML";
    for (int i = 0; i < count; ++i)
        out << " a" << i << "=\"\"";
    out << "/>";
    return out.getMemoryBlock();
}

inline juce::MemoryBlock labelsOfHugeLength (int records)
{
    juce::MemoryOutputStream out;
    out.write ("adtl", 4);
    for (int i = 0; i < records; ++i)
    {
        out.write ("labl", 4);
        out.writeInt (-1);
    }
    return out.getMemoryBlock();
}

// A usable 48 kHz response with `metadata` between its format and its data.
inline Wav withMetadata (const juce::MemoryBlock& metadata)
{
    auto wav = at (48000, 400);
    wav.leadingChunk = metadata;
    return wav;
}

// A file of `size` bytes whose response lies at its end, after a padding chunk that fills the
// rest; the padding is a hole in a sparse file, so nothing of it is written to the disk. None when
// it cannot be written.
inline juce::File writeSparseResponse (const juce::File& file, juce::int64 size)
{
    const auto data = chunk ("data", encoded (decaying (400), 1, 16, false));
    const auto format = fmtChunk (1, 1, 48000, 16);
    const juce::int64 head = 12 + (juce::int64) format.getSize() + 8;
    const juce::int64 padding = size - head - (juce::int64) data.getSize();

    juce::MemoryOutputStream start;
    start.write ("RIFF", 4);
    start.writeInt ((int) (juce::uint32) (size - 8));
    start.write ("WAVE", 4);
    start << format;
    start.write ("JUNK", 4);
    start.writeInt ((int) (juce::uint32) padding);

    file.deleteFile();
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = fd >= 0 && ::pwrite (fd, start.getData(), start.getDataSize(), 0) == (ssize_t) start.getDataSize()
                         && ::pwrite (fd, data.getData(), data.getSize(), head + padding) == (ssize_t) data.getSize();
    if (fd >= 0)
        ::close (fd);
    return written ? file : juce::File();
}

// A recorder's take of `size` bytes: the header of a 48 kHz stereo 24-bit WAV file whose data
// fills the rest, which is a hole in a sparse file (it reads as silence, and nothing of it is on the
// disk). None when it cannot be written.
inline juce::File writeSparseTake (const juce::File& file, juce::int64 size)
{
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt ((int) (juce::uint32) (size - 8));
    header.write ("WAVE", 4);
    header << fmtChunk (1, 2, 48000, 24);
    header.write ("data", 4);
    header.writeInt ((int) (juce::uint32) (size - 44));

    file.deleteFile();
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = fd >= 0 && ::pwrite (fd, header.getData(), header.getDataSize(), 0) == (ssize_t) header.getDataSize()
                         && ::ftruncate (fd, (off_t) size) == 0;
    if (fd >= 0)
        ::close (fd);
    return written ? file : juce::File();
}

struct OddResponse
{
    const char* name;      // the case, as a test names it
    const char* fileName;  // the file it is written to
    bool readable;         // whether the cabinet takes it
    juce::MemoryBlock bytes;
    bool isPipe = false;   // a named pipe instead of a file: whoever opens it waits for a writer

    // Writes the file (or makes the pipe) in `folder`.
    juce::File writeTo (const juce::File& folder) const
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (fileName);
        file.deleteFile();
        if (isPipe)
            ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
        else
            file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
};

inline const std::vector<OddResponse>& table()
{
    static const std::vector<OddResponse> cases = []
    {
        // 20 seconds at the lowest rate, the longest response taken.
        const int longest = 160000;

        // A list chunk that ends beyond the file: JUCE's reader would loop through it for ever.
        // After the data it cuts nothing of the sound; before it, the data is never reached.
        juce::MemoryOutputStream list;
        list.write ("LIST", 4);
        list.writeInt (1000);
        list.write ("adtl", 4);
        const auto listBeforeTheData = withMetadata (list.getMemoryBlock());

        // Empty chunks before the data: the format and 1023 others are the most a file may hold.
        const auto emptyChunks = [] (int count)
        {
            juce::MemoryOutputStream out;
            for (int i = 0; i < count; ++i)
                out << chunk ("JUNK", {});
            return withMetadata (out.getMemoryBlock()).bytes();
        };

        // A frame too big for JUCE's reader to take in one piece: it would never finish it.
        Wav manyChannels { 48000, 1500, 32, std::vector<float> (1500, 0.5f), {} };

        std::vector<OddResponse> c {
            { "SampleRateOf1Hz", "rate-1hz.wav", false, at (1, 2000).bytes() },
            { "LongFileAt1Hz", "rate-1hz-long.wav", false, at (1, 50000).bytes() },
            { "RateJustBelowTheLowest", "rate-7999.wav", false, at (7999, 400).bytes() },
            { "TheLowestRate", "rate-8000.wav", true, at (8000, 400).bytes() },
            { "TheHighestRate", "rate-384000.wav", true, at (384000, 4000).bytes() },
            { "RateJustAboveTheHighest", "rate-384001.wav", false, at (384001, 4000).bytes() },
            { "RateOfFourBillion", "rate-max.wav", false, at (0xffffffffu, 4000).bytes() },
            { "TheLongestResponse", "longest.wav", true, at (8000, longest, 8).bytes() },
            { "OneFrameTooLong", "too-long.wav", false, at (8000, longest + 1, 8).bytes() },
            { "NotANumber", "nan.wav", false, withSample (std::numeric_limits<float>::quiet_NaN()).bytes() },
            { "Infinity", "infinity.wav", false, withSample (-std::numeric_limits<float>::infinity()).bytes() },
            { "HugeSample", "huge.wav", false, withSample (1.0e30f).bytes() },
            { "OnlyZeros", "zeros.wav", false, Wav { 48000, 1, 32, std::vector<float> (2000, 0.0f), {} }.bytes() },
            { "UnnormalisedFloatingPoint", "unnormalised.wav", true, withSample (50.0f).bytes() },
            { "UpperCaseExtension", "Cab 4x12.WAV", true, at (48000, 2000).bytes() },
            { "ChunkBeyondTheEnd", "long-list.wav", true, Wav { 48000, 1, 16, decaying (2000), list.getMemoryBlock() }.bytes() },
            { "ChunkBeyondTheEndBeforeTheData", "long-list-first.wav", false, listBeforeTheData.bytes() },
            { "TheMostChunksBeforeTheData", "most-chunks.wav", true, emptyChunks (1023) },
            { "OneChunkTooMany", "too-many-chunks.wav", false, emptyChunks (1024) },
            { "TooManyChannels", "many-channels.wav", false, manyChannels.bytes() },
            { "NamedPipe", "pipe.wav", false, {}, true },
            // Usable responses whatever their metadata holds, at the sizes that once crashed the
            // process (0.9 MB), took 5.9 s and 1 GB (129 kB) and 3.7 s (4.3 MB).
            { "DeepIxml", "deep-ixml.wav", true, withMetadata (chunk ("iXML", nestedXml (300000))).bytes() },
            { "DeepAxml", "deep-axml.wav", true, withMetadata (chunk ("axml", nestedXml (300000))).bytes() },
            { "LabelsOfHugeLength", "labels.wav", true, withMetadata (chunk ("LIST", labelsOfHugeLength (16000))).bytes() },
            { "IxmlOfManyAttributes", "attributes.wav", true, withMetadata (chunk ("iXML", xmlOfManyAttributes (400000))).bytes() },
        };
        return c;
    }();
    return cases;
}
} // namespace oddresponses
