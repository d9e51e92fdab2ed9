#include "dsp/ZeCabConvolution.h"

#include "VardoResources.h"

#include <juce_audio_formats/juce_audio_formats.h>

ZeCabConvolution::ZeCabConvolution()
    : engine (std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSize }))
{
    // Until a file is given, the factory response stands in: the engine alone would start as a
    // pass-through.
    readFactoryResponse (pending.writeSlot());
    pending.publish();
}

ZeCabConvolution::~ZeCabConvolution() = default;

void ZeCabConvolution::prepare (double sampleRate, juce::uint32 maximumBlockSize)
{
    // A response handed over before the engine's prepare is built by that prepare itself, so the
    // first block already runs through it; the engine keeps its last response and rebuilds it for
    // the new rate and block size when nothing new waits.
    loadImpulseResponse();
    engine->reset();
    engine->prepare ({ sampleRate, maximumBlockSize, 1 });
    outputGain = sampleRate >= 96000.0 ? 2.0f : 2.8f;
}

void ZeCabConvolution::reset() noexcept
{
    engine->reset();
}

void ZeCabConvolution::process (juce::AudioBuffer<float>& buffer) noexcept
{
    loadImpulseResponse();

    float* channel = buffer.getWritePointer (0);
    juce::dsp::AudioBlock<float> block (&channel, 1, (size_t) buffer.getNumSamples());
    engine->process (juce::dsp::ProcessContextReplacing<float> (block));

    buffer.applyGain (outputGain);
}

void ZeCabConvolution::loadImpulseResponse() noexcept
{
    // Moving the buffer hands its memory to the engine's loader, which frees it on its own thread;
    // the slot is left empty until the writer side refills it.
    if (auto* response = pending.takeLatest())
        engine->loadImpulseResponse (std::move (response->samples), response->sampleRate,
                                     juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                     juce::dsp::Convolution::Normalise::yes);
}

void ZeCabConvolution::setImpulseResponseFile (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (fileLock);

    if (path == impulseResponseFile)
        return;

    auto& slot = pending.writeSlot();

    if (readFile (path, slot))
    {
        impulseResponseFile = path;
    }
    else
    {
        impulseResponseFile = defaultImpulseResponseFile;
        if (! readFile (defaultImpulseResponseFile, slot))
            readFactoryResponse (slot);
    }

    // Also when the default was already in use: the request always reloads.
    pending.publish();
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

bool ZeCabConvolution::readFile (const juce::String& path, ImpulseResponse& target)
{
    // Paths are full paths; a relative one names nothing here (JUCE would resolve it against
    // whatever the working folder happens to be).
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    if (! file.existsAsFile())
        return false;

    return readStream (file.createInputStream(), target);
}

bool ZeCabConvolution::readStream (std::unique_ptr<juce::InputStream> stream, ImpulseResponse& target)
{
    if (stream == nullptr)
        return false;

    // No frame takes less than a byte, so a header that promises more frames than the file has
    // bytes is broken; refusing it keeps a damaged file from asking for gigabytes.
    const auto totalBytes = stream->getTotalLength();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr || reader->numChannels == 0 || ! (reader->sampleRate > 0.0))
        return false;

    const auto frames = reader->lengthInSamples;
    if (frames <= 0 || (totalBytes > 0 && frames > totalBytes) || frames > std::numeric_limits<int>::max())
        return false;

    // The stage is mono: only the first channel is ever used.
    target.samples.setSize (1, (int) frames);
    if (! reader->read (&target.samples, 0, (int) frames, 0, true, false))
        return false;

    target.sampleRate = reader->sampleRate;
    return true;
}

void ZeCabConvolution::readFactoryResponse (ImpulseResponse& target)
{
    const bool ok = readStream (std::make_unique<juce::MemoryInputStream> (VardoResources::TKS_AmericanClassic_wav,
                                                                           (size_t) VardoResources::TKS_AmericanClassic_wavSize,
                                                                           false),
                                target);
    jassert (ok);
    juce::ignoreUnused (ok);
}
