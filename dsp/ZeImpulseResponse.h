#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// One impulse response as a WAV file holds it (its first channel, at the file's own rate), the
// rules a file must meet to give one, and the response the cabinet's convolution runs from it.
//
// A file is unreadable, and gives no response, when it is larger than largestFileBytes (judged
// by its size, before a byte is read), is not a regular file (a pipe or a device would block
// whoever opens it; links are followed), is not WAV, or asks for what no real response has: a
// rate outside lowestRate to highestRate, more than longestSeconds of sound, more than
// mostChannels channels, samples JUCE does not decode, or a chunk before its data that claims more
// bytes than the file holds. All of that is decided from the headers, before anything the size of
// the response is allocated, so a damaged or crafted file costs no more memory than its own bytes.
// JUCE's reader then sees the format and the samples alone (ZeWavEssentials): metadata chunks of
// any shape or size are never parsed. Then the samples: one that is not finite or lies beyond
// ±largestSample, or a response with no energy at all, is refused too; normalising would spread
// such a value over the whole response or divide by nothing, and the stage would fall silent
// without a word.
//
// Whoever handles a file before the cabinet does (the panel's import) judges it by the same
// checks of its headers (hasUsableHeaders), so that what the cabinet would refuse unread is never
// read whole for it either.
//
// Any thread but the audio thread (the message thread, the host's state thread, the import's own);
// an object is used by one thread at a time.
class ZeImpulseResponse
{
public:
    // The rates recorders and interfaces use, from telephone quality to the highest converters.
    static constexpr double lowestRate = 8000.0;
    static constexpr double highestRate = 384000.0;
    // Cabinet responses last a few hundred milliseconds and the longest rooms and halls a few
    // seconds; the convolution engine is laid out for up to this.
    static constexpr double longestSeconds = 20.0;
    // No response is recorded with more (true-stereo sets have four, ambisonic ones up to 64).
    // JUCE's WAV reader never finishes reading frames of more than 5760 bytes.
    static constexpr int mostChannels = 64;
    // 80 dB over full scale: WAV files of real responses, unnormalised floating-point ones
    // included, stay within a few units.
    static constexpr float largestSample = 1.0e4f;
    // A sum of squares below this holds nothing: a single sample at -80 dBFS has this much.
    static constexpr float leastEnergy = 1.0e-8f;
    // The largest file a usable response can be. longestSeconds at the highestRate in mostChannels
    // of the widest samples (4 bytes) are 1,966,080,000 bytes of sound; the rest of 2 GB, 33.9 MB,
    // is more than the header and metadata of any real file take.
    static constexpr juce::int64 largestFileBytes = 2000000000;
    static_assert ((double) largestFileBytes > longestSeconds * highestRate * mostChannels * 4.0 + 16.0 * 1024.0 * 1024.0,
                   "a usable response, and room for its other chunks, within the largest file");
    // The most samples a prepared response has, whatever the stage's rate.
    static constexpr int longestLength = (int) (longestSeconds * highestRate);

    // Reads the file at a full path; false, leaving this response as it was, when it is unreadable.
    bool readFile (const juce::String& path);
    // Reads WAV data from the stream's start; false, leaving this response as it was, when it is
    // unreadable.
    bool read (std::unique_ptr<juce::InputStream> stream);

    // Whether the file passes every check that readFile makes before it decodes a sample: its
    // size, that it is a regular file, its container and chunks, its format, rate, channels and
    // length. Only the headers are read, never the data: a long recording costs what its first
    // chunk headers do. A file that fails would be refused by readFile; one that passes may still
    // be refused there for what its samples hold.
    static bool hasUsableHeaders (const juce::String& path);
    // The same for WAV data from the stream's start.
    static bool hasUsableHeaders (std::unique_ptr<juce::InputStream> stream);

    // The response at `rate`: resampled to it (a file at the stage's own rate is taken as it is),
    // at most longestSeconds of it and never more than longestLength samples, scaled to an energy
    // of 1/64 (0.125 in amplitude). Empty when nothing of it is left at that rate (all its energy
    // lay above the band the rate can carry) or when there is no response.
    std::vector<float> preparedFor (double rate) const;

    const std::vector<float>& getSamples() const noexcept { return samples; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isEmpty() const noexcept { return samples.empty(); }

    void swap (ZeImpulseResponse& other) noexcept;

private:
    std::vector<float> samples;
    double sampleRate = 0.0;
};
