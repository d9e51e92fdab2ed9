#include "dsp/ZeCabConvolution.h"

#include "VardoResources.h"

#include <cmath>

namespace
{
// A new response fades in over this time, the one before it out.
constexpr double responseFadeSeconds = 0.05;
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
    impulse.swap (other.impulse);
    engine.swap (other.engine);
    std::swap (engineRate, other.engineRate);
}

ZeCabConvolution::ZeCabConvolution()
{
    // Until a file is given, the factory response stands in.
    readFactoryResponse (pending.writeSlot().impulse);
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
    if (current.impulse.isEmpty())
        readFactoryResponse (current.impulse);

    previous = {};
    fading = false;
    fadeDone = 0;
    fadeLength = (int) std::floor (responseFadeSeconds * sampleRate);
    fadeInput.allocate ((size_t) preparedBlockSize);
    fadeOutput.allocate ((size_t) preparedBlockSize);

    if (current.engine == nullptr || current.engineRate != sampleRate || current.engine->maximumBlock() != preparedBlockSize)
    {
        current.engine = buildEngine (current.impulse, sampleRate, preparedBlockSize);
        // Nothing of the response is left at this rate: the factory response plays rather than
        // silence. (At a rate below any device's, none is, and the block passes as it is.)
        if (current.engine == nullptr)
        {
            readFactoryResponse (current.impulse);
            current.engine = buildEngine (current.impulse, sampleRate, preparedBlockSize);
        }
        current.engineRate = sampleRate;
    }
    if (current.engine != nullptr)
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

std::unique_ptr<ZeConvolutionEngine> ZeCabConvolution::buildEngine (const ZeImpulseResponse& impulse, double rate, int blockSize)
{
    const auto samples = impulse.preparedFor (rate);
    if (samples.empty())
        return {};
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

    auto& slot = pending.writeSlot();
    const bool readable = loadInto (path, slot);

    if (readable)
    {
        impulseResponseFile = path;
    }
    else if (fallBack)
    {
        impulseResponseFile = defaultImpulseResponseFile;
        if (! loadInto (defaultImpulseResponseFile, slot))
            loadFactoryResponse (slot);
    }
    else
    {
        // Nothing is published: the slot is filled afresh before it ever is.
        return false;
    }

    // Also when the default was already in use: the request always reloads.
    pending.publish();
    return readable;
}

bool ZeCabConvolution::loadInto (const juce::String& path, Response& target) const
{
    if (! target.impulse.readFile (path))
        return false;

    // Built here for the prepared rate and block size; before the first prepare, prepare builds it.
    target.engine = preparedRate > 0.0 ? buildEngine (target.impulse, preparedRate, preparedBlockSize) : nullptr;
    target.engineRate = preparedRate;
    return preparedRate <= 0.0 || target.engine != nullptr;
}

void ZeCabConvolution::loadFactoryResponse (Response& target) const
{
    readFactoryResponse (target.impulse);
    target.engine = preparedRate > 0.0 ? buildEngine (target.impulse, preparedRate, preparedBlockSize) : nullptr;
    target.engineRate = preparedRate;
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

bool ZeCabConvolution::isReadableImpulseResponse (const juce::String& path)
{
    ZeImpulseResponse impulse;
    return impulse.readFile (path);
}

void ZeCabConvolution::readFactoryResponse (ZeImpulseResponse& target)
{
    const bool ok = target.read (std::make_unique<juce::MemoryInputStream> (VardoResources::TKS_AmericanClassic_wav,
                                                                            (size_t) VardoResources::TKS_AmericanClassic_wavSize,
                                                                            false));
    jassert (ok);
    juce::ignoreUnused (ok);
}
