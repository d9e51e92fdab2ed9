#include "dsp/ZeImpulseResponse.h"

#include "dsp/ZeRegularFile.h"
#include "dsp/ZeWavEssentials.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{
// The format tags JUCE's reader decodes: integer PCM, IEEE float, and the extensible format
// (whose sub-format it checks itself).
constexpr int pcmTag = 1;
constexpr int floatTag = 3;
constexpr int extensibleTag = 0xfffe;

bool isAcceptedRate (double rate) noexcept
{
    return rate >= ZeImpulseResponse::lowestRate && rate <= ZeImpulseResponse::highestRate;
}

// The fields of a format chunk that JUCE's reader sizes its reading by. A sample size it does not
// decode sends it into arithmetic on the other fields that can divide by nothing, and a frame
// larger than its buffer into a loop that never ends. Other format tags it decodes as nothing.
bool isAcceptedFormat (const juce::MemoryBlock& format)
{
    if (format.getSize() < 16)
        return false;

    juce::MemoryInputStream in (format, false);
    const int tag = (juce::uint16) in.readShort();
    const int channels = (juce::uint16) in.readShort();
    const auto rate = (juce::uint32) in.readInt();
    in.readInt();   // bytes per second and block alignment: JUCE works them out from the rest
    in.readShort();
    const int bits = (juce::uint16) in.readShort();

    return (tag == pcmTag || tag == floatTag || tag == extensibleTag) && channels >= 1 && channels <= ZeImpulseResponse::mostChannels
           && (bits == 8 || bits == 16 || bits == 24 || bits == 32) && isAcceptedRate ((double) rate);
}

// Sum of squares in single precision, sample by sample, as the response's level has always been
// measured. Finite for every response read: at most longestLength samples of at most
// largestSample each.
float energyOf (const std::vector<float>& samples) noexcept
{
    float energy = 0.0f;
    for (auto x : samples)
        energy += x * x;
    return energy;
}

// The response at the target rate, `length` samples long. JUCE's resampling source does the work,
// as the cabinet's responses have always been resampled.
std::vector<float> resampled (const std::vector<float>& samples, double sourceRate, double targetRate, int length)
{
    if (sourceRate == targetRate)
        return { samples.begin(), samples.begin() + std::min ((std::ptrdiff_t) length, (std::ptrdiff_t) samples.size()) };

    juce::AudioBuffer<float> original (1, (int) samples.size());
    original.copyFrom (0, 0, samples.data(), (int) samples.size());
    juce::MemoryAudioSource source (original, false);
    juce::ResamplingAudioSource resampler (&source, false, 1);
    resampler.setResamplingRatio (sourceRate / targetRate);
    resampler.prepareToPlay (length, sourceRate);

    std::vector<float> result ((size_t) length);
    float* channel = result.data();
    juce::AudioBuffer<float> view (&channel, 1, length);
    resampler.getNextAudioBlock ({ &view, 0, length });
    return result;
}

// The file at a full path, when it is a regular one.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::String& path)
{
    // A relative path names nothing here: JUCE would resolve it against whatever the working
    // folder happens to be.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! zeIsRegularFile (juce::File (path)))
        return {};
    return juce::File (path).createInputStream();
}

// Every check a response's headers must pass, made before anything the size of the response is
// allocated or a byte of its data read: a reader of its format and samples when they pass, none
// otherwise.
std::unique_ptr<juce::AudioFormatReader> readerOfUsableHeaders (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return {};

    // Judged by the size alone, before a byte is read.
    const auto totalBytes = stream->getTotalLength();
    if (totalBytes < 0 || totalBytes > ZeImpulseResponse::largestFileBytes)
        return {};

    ZeWavEssentials essentials;
    if (! essentials.find (*stream) || ! isAcceptedFormat (essentials.getFormat()))
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (essentials.createStream (std::move (stream)).release(), true));
    if (reader == nullptr)
        return {};

    // No frame takes less than a byte, so more frames than bytes is a broken header; refusing it
    // keeps a damaged file from asking for more memory than it has bytes.
    const double rate = reader->sampleRate;
    const auto frames = reader->lengthInSamples;
    if (reader->numChannels < 1 || reader->numChannels > (unsigned int) ZeImpulseResponse::mostChannels || ! isAcceptedRate (rate)
        || frames <= 0 || frames > totalBytes || (double) frames > ZeImpulseResponse::longestSeconds * rate)
        return {};

    return reader;
}
} // namespace

bool ZeImpulseResponse::readFile (const juce::String& path)
{
    return read (openRegularFile (path));
}

bool ZeImpulseResponse::read (std::unique_ptr<juce::InputStream> stream)
{
    const auto reader = readerOfUsableHeaders (std::move (stream));
    if (reader == nullptr)
        return false;

    // The stage is mono: only the first channel is ever used.
    const auto frames = reader->lengthInSamples;
    std::vector<float> decoded ((size_t) frames);
    float* channel = decoded.data();
    juce::AudioBuffer<float> view (&channel, 1, (int) frames);
    if (! reader->read (&view, 0, (int) frames, 0, true, false))
        return false;

    for (auto x : decoded)
        if (! (std::abs (x) <= largestSample))
            return false;

    if (! (energyOf (decoded) >= leastEnergy))
        return false;

    samples.swap (decoded);
    sampleRate = reader->sampleRate;
    return true;
}

bool ZeImpulseResponse::hasUsableHeaders (const juce::String& path)
{
    return hasUsableHeaders (openRegularFile (path));
}

bool ZeImpulseResponse::hasUsableHeaders (std::unique_ptr<juce::InputStream> stream)
{
    return readerOfUsableHeaders (std::move (stream)) != nullptr;
}

std::vector<float> ZeImpulseResponse::preparedFor (double rate) const
{
    // No device runs below the lowest rate a file may have; below it the resampler's buffers would
    // grow with the ratio of the rates.
    if (samples.empty() || ! (rate >= lowestRate) || ! std::isfinite (rate))
        return {};

    // Lengths in double, limited before they become an int.
    const double ratio = sampleRate / rate;
    const double longest = std::min ((double) longestLength, std::floor (longestSeconds * rate));
    const int length = juce::roundToInt (std::min (std::max (1.0, (double) samples.size() / ratio), longest));

    auto response = resampled (samples, sampleRate, rate, length);

    const float energy = energyOf (response);
    if (! (energy >= leastEnergy) || ! std::isfinite (energy))
        return {};

    const float scale = 0.125f / std::sqrt (energy);
    for (auto& x : response)
        x *= scale;
    return response;
}

void ZeImpulseResponse::swap (ZeImpulseResponse& other) noexcept
{
    samples.swap (other.samples);
    std::swap (sampleRate, other.sampleRate);
}
