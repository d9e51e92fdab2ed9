#include "dsp/ZeCabConvolution.h"

#include "VardoResources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// A new response fades in over this time, the one before it out.
constexpr double responseFadeSeconds = 0.05;

// The response at the stage's rate. JUCE's resampling source does the work, with the length
// rounded from the ratio of the rates, as the cabinet's responses have always been resampled.
std::vector<float> resampleResponse (const std::vector<float>& samples, double sourceRate, double targetRate)
{
    if (sourceRate == targetRate)
        return samples;

    const double ratio = sourceRate / targetRate;
    const int resampledLength = juce::roundToInt (juce::jmax (1.0, (double) samples.size() / ratio));

    juce::AudioBuffer<float> original (1, (int) samples.size());
    original.copyFrom (0, 0, samples.data(), (int) samples.size());
    juce::MemoryAudioSource source (original, false);
    juce::ResamplingAudioSource resampler (&source, false, 1);
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (resampledLength, sourceRate);

    juce::AudioBuffer<float> result (1, resampledLength);
    resampler.getNextAudioBlock ({ &result, 0, resampledLength });
    return { result.getReadPointer (0), result.getReadPointer (0) + resampledLength };
}

// Scales the response to an energy of 1/64. The energy is summed in float, sample by sample, so
// that every response keeps the exact level it has always had; a response of (almost) no energy
// stays as it is.
void normaliseResponse (std::vector<float>& response)
{
    float energy = 0.0f;
    for (auto x : response)
        energy += x * x;

    const float scale = energy < 1.0e-8f ? 1.0f : 0.125f / std::sqrt (energy);
    for (auto& x : response)
        x *= scale;
}

// Paths are full paths; a relative one names nothing here (JUCE would resolve it against whatever
// the working folder happens to be).
bool isUsableResponsePath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

// A reader for audio the stage can use, or none: the stream holds no audio format JUCE decodes, no
// channel, no rate, no frames, or more frames than it has bytes. No frame takes less than a byte,
// so such a header is broken; refusing it keeps a damaged file from asking for gigabytes.
std::unique_ptr<juce::AudioFormatReader> openResponseReader (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return {};

    const auto totalBytes = stream->getTotalLength();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr || reader->numChannels == 0 || ! (reader->sampleRate > 0.0))
        return {};

    const auto frames = reader->lengthInSamples;
    if (frames <= 0 || (totalBytes > 0 && frames > totalBytes) || frames > std::numeric_limits<int>::max())
        return {};

    return reader;
}
} // namespace

float ZeCabConvolution::gainAt (double sampleRate) noexcept
{
    // Every response is scaled to the same energy at the rate it runs at: at twice the rate it has
    // twice the samples for that energy, so its gain in the band where a cabinet passes sound rises
    // by the root of the rate. The stage gain falls by that root from the 2.8 (+8.9 dB) it has at
    // 48 kHz, where presets were voiced, and the cabinet plays at one level at every rate. (The
    // gain used to switch from 2.8 to 2.0 at 96 kHz, which matched only 96 kHz itself.)
    return sampleRate > 0.0 ? (float) (2.8 * std::sqrt (48000.0 / sampleRate)) : 2.8f;
}

void ZeCabConvolution::Response::swap (Response& other) noexcept
{
    samples.swap (other.samples);
    std::swap (sampleRate, other.sampleRate);
    engine.swap (other.engine);
    std::swap (engineRate, other.engineRate);
}

ZeCabConvolution::ZeCabConvolution()
{
    // Until a file is given, the factory response stands in.
    readFactoryResponse (pending.writeSlot());
    pending.publish();
}

ZeCabConvolution::~ZeCabConvolution() = default;

void ZeCabConvolution::prepare (double sampleRate, juce::uint32 maximumBlockSize)
{
    const std::lock_guard<std::mutex> lock (fileLock);

    preparedRate = sampleRate;
    preparedBlockSize = juce::jmax (1, (int) juce::jmin (maximumBlockSize, (juce::uint32) 1 << 20));

    // A response published before this prepare runs from the first block, without a fade.
    if (auto* fresh = pending.takeLatest())
        current.swap (*fresh);
    if (current.samples.empty())
        readFactoryResponse (current);

    previous = {};
    fading = false;
    fadeDone = 0;
    fadeLength = (int) std::floor (responseFadeSeconds * sampleRate);
    fadeInput.allocate ((size_t) preparedBlockSize);
    fadeOutput.allocate ((size_t) preparedBlockSize);

    if (current.engine == nullptr || current.engineRate != sampleRate || current.engine->maximumBlock() != preparedBlockSize)
    {
        current.engine = buildEngine (current, sampleRate, preparedBlockSize);
        current.engineRate = sampleRate;
    }
    current.engine->reset();

    outputGain = gainAt (sampleRate);
}

void ZeCabConvolution::reset() noexcept
{
    if (current.engine != nullptr)
        current.engine->reset();
    // The response fading out is dropped; its memory waits for the next hand-over.
    fading = false;
}

void ZeCabConvolution::process (juce::AudioBuffer<float>& buffer) noexcept
{
    takeNewResponse();
    runEngines (buffer.getWritePointer (0), buffer.getNumSamples());
    buffer.applyGain (outputGain);
}

int ZeCabConvolution::currentImpulseResponseLength() const noexcept
{
    return current.engine != nullptr ? current.engine->responseLength() : 0;
}

void ZeCabConvolution::takeNewResponse() noexcept
{
    if (fading)
        return;

    auto* fresh = pending.takeLatest();
    if (fresh == nullptr)
        return;

    // The running response starts to fade out; the one that had faded out before goes back to
    // the writer side in the slot just taken, which frees it on its own thread.
    previous.swap (current);
    current.swap (*fresh);

    fading = previous.engine != nullptr && current.engine != nullptr && fadeLength > 0;
    fadeDone = 0;
}

void ZeCabConvolution::runEngines (float* samples, int count) noexcept
{
    // Not prepared yet: the block passes as it is.
    if (current.engine == nullptr)
        return;

    while (fading && count > 0)
    {
        const int chunk = juce::jmin (count, (int) fadeInput.size());
        std::memcpy (fadeInput.data(), samples, (size_t) chunk * sizeof (float));
        previous.engine->process (fadeInput.data(), fadeOutput.data(), chunk);
        current.engine->process (samples, samples, chunk);

        // The old response's share falls in equal steps from 1 to 0 over the fade.
        const float step = 1.0f / (float) fadeLength;
        for (int i = 0; i < chunk; ++i)
        {
            fadeDone = juce::jmin (fadeDone + 1, fadeLength);
            const float oldShare = fadeDone == fadeLength ? 0.0f : 1.0f - step * (float) fadeDone;
            samples[i] = samples[i] * (1.0f - oldShare) + fadeOutput[(size_t) i] * oldShare;
        }
        fading = fadeDone < fadeLength;

        samples += chunk;
        count -= chunk;
    }

    if (count > 0)
        current.engine->process (samples, samples, count);
}

std::unique_ptr<ZeConvolutionEngine> ZeCabConvolution::buildEngine (const Response& response, double rate, int blockSize)
{
    auto samples = resampleResponse (response.samples, response.sampleRate, rate);
    normaliseResponse (samples);
    return std::make_unique<ZeConvolutionEngine> (samples.data(), (int) samples.size(), blockSize);
}

void ZeCabConvolution::setImpulseResponseFile (const juce::String& path)
{
    changeFile (path, true);
}

bool ZeCabConvolution::setImpulseResponseFileIfReadable (const juce::String& path)
{
    return changeFile (path, false);
}

bool ZeCabConvolution::changeFile (const juce::String& path, bool fallBack)
{
    const std::lock_guard<std::mutex> lock (fileLock);

    if (path == impulseResponseFile)
        return true;

    // A failed read leaves the slot as it was (the decoded samples are only taken on success).
    auto& slot = pending.writeSlot();
    const bool readable = readFile (path, slot);

    if (readable)
    {
        impulseResponseFile = path;
    }
    else if (fallBack)
    {
        impulseResponseFile = defaultImpulseResponseFile;
        if (! readFile (defaultImpulseResponseFile, slot))
            readFactoryResponse (slot);
    }
    else
    {
        return false;
    }

    // Built here for the prepared rate and block size; before the first prepare, prepare builds it.
    slot.engine = preparedRate > 0.0 ? buildEngine (slot, preparedRate, preparedBlockSize) : nullptr;
    slot.engineRate = preparedRate;

    // Also when the default was already in use: the request always reloads.
    pending.publish();
    return readable;
}

void ZeCabConvolution::setDefaultImpulseResponseFile (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (fileLock);
    defaultImpulseResponseFile = path;
}

juce::String ZeCabConvolution::getImpulseResponseFile() const
{
    const std::lock_guard<std::mutex> lock (fileLock);
    return impulseResponseFile;
}

juce::String ZeCabConvolution::getDefaultImpulseResponseFile() const
{
    const std::lock_guard<std::mutex> lock (fileLock);
    return defaultImpulseResponseFile;
}

bool ZeCabConvolution::readFile (const juce::String& path, Response& target)
{
    return isUsableResponsePath (path) && readStream (juce::File (path).createInputStream(), target);
}

bool ZeCabConvolution::readStream (std::unique_ptr<juce::InputStream> stream, Response& target)
{
    const auto reader = openResponseReader (std::move (stream));
    if (reader == nullptr)
        return false;

    // The stage is mono: only the first channel is ever used.
    const auto frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> decoded (1, frames);
    if (! reader->read (&decoded, 0, frames, 0, true, false))
        return false;

    target.samples.assign (decoded.getReadPointer (0), decoded.getReadPointer (0) + frames);
    target.sampleRate = reader->sampleRate;
    return true;
}

bool ZeCabConvolution::isReadableImpulseResponse (const juce::String& path)
{
    if (! isUsableResponsePath (path))
        return false;

    const auto reader = openResponseReader (juce::File (path).createInputStream());
    if (reader == nullptr)
        return false;

    constexpr juce::int64 probeFrames = 4096;
    juce::AudioBuffer<float> probe (1, (int) juce::jmin (reader->lengthInSamples, probeFrames));
    return reader->read (&probe, 0, probe.getNumSamples(), 0, true, false);
}

void ZeCabConvolution::readFactoryResponse (Response& target)
{
    const bool ok = readStream (std::make_unique<juce::MemoryInputStream> (VardoResources::TKS_AmericanClassic_wav,
                                                                           (size_t) VardoResources::TKS_AmericanClassic_wavSize,
                                                                           false),
                                target);
    jassert (ok);
    juce::ignoreUnused (ok);
}
