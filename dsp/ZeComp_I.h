#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeCompressor.h"
#include "dsp/ZeRawParameter.h"
#include "dsp/ZeRequestFlag.h"

// One-knob compressor on channel 0, after the input gain. "compCompression" (0 ... 1) maps to an
// amount of 0.1 ... 0.8, which sets threshold and make-up together.
//
// Threads: parameterChanged may run on any thread. Threshold, its inverse and the make-up belong
// together, so the listener only stores the amount and asks; the audio thread applies it at the
// start of its next block.
class ZeComp_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct Parameters
    {
        std::atomic<float>* isCompOn = nullptr;
        std::atomic<float>* compCompression = nullptr;
    };

    void bind (const Parameters& rawValues) noexcept { raw = rawValues; }
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);

    void prepare (double sampleRate);
    void reset() noexcept { core.reset(); }

    bool isOn() const noexcept { return isSwitchOn (raw.isCompOn); }
    void process (float* samples, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static float amountFromCompression (float compression) noexcept { return 0.7f * compression + 0.1f; }

    // For inspection on the audio thread or when nothing processes.
    const ZeCompressor& getCore() const noexcept { return core; }

private:
    Parameters raw;
    ZeCompressor core;
    std::atomic<float> amount { amountFromCompression (0.6f) };
    ZeRequestFlag amountChange;
};
