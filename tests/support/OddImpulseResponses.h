#pragma once

// WAV files that no real impulse response is, and beside them odd ones that real responses are,
// in one table: every path that reads an impulse response (the cabinet stage, its panel, preset
// loads and host states) is tested against it, and the fuzz target of impulse-response files
// starts from it. The files are written byte by byte, so a header can say what no writer would.

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <vector>

namespace oddresponses
{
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
        if (data.getDataSize() % 2 != 0)
            data.writeByte (0);

        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) (4 + 24 + 8 + data.getDataSize() + trailingChunk.getSize()));
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (bits == 32 ? 3 : 1);
        out.writeShort ((short) channels);
        out.writeInt ((int) rate);
        out.writeInt ((int) (rate * (juce::uint32) (channels * bits / 8)));
        out.writeShort ((short) (channels * bits / 8));
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) (samples.size() * (size_t) bits / 8));
        out << data.getMemoryBlock() << trailingChunk;
        return out.getMemoryBlock();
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
        juce::MemoryOutputStream list;
        list.write ("LIST", 4);
        list.writeInt (1000);
        list.write ("adtl", 4);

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
            { "ChunkBeyondTheEnd", "long-list.wav", false, Wav { 48000, 1, 16, decaying (2000), list.getMemoryBlock() }.bytes() },
            { "TooManyChannels", "many-channels.wav", false, manyChannels.bytes() },
            { "NamedPipe", "pipe.wav", false, {}, true },
        };
        return c;
    }();
    return cases;
}
} // namespace oddresponses
