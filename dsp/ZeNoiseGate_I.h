#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeNoiseGate.h"
#include "dsp/ZeRawParameter.h"

// Noise gate: the detector decides on the guitar signal right after the low cut, before any gain,
// and fills a gain buffer; the chain multiplies by that buffer after the cabinet and the high cut,
// so the gate silences what the amplifier made of the noise. The chain reads the switch once per
// block and uses it for both halves.
//
// Threads: the threshold is a single value; the listener stores it in an atomic on any thread and
// the detector picks it up at the start of its next block.
class ZeNoiseGate_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct Parameters
    {
        std::atomic<float>* isGateOn = nullptr;
        std::atomic<float>* gateThreshold = nullptr;
    };

    void bind (const Parameters& rawValues) noexcept { raw = rawValues; }
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);

    // The gain buffer is fixed at ZeNoiseGate::capacity gains, whatever the block size: the chain
    // never hands the gate a longer block.
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept { core.reset(); }

    bool isOn() const noexcept { return isSwitchOn (raw.isGateOn); }
    void computeGain (const float* samples, int count) noexcept;
    void applyGain (float* samples, int count) noexcept { core.applyGain (samples, count); }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    float getThreshold() const noexcept { return threshold.load (std::memory_order_relaxed); }
    // For inspection on the audio thread or when nothing processes.
    const ZeNoiseGate& getCore() const noexcept { return core; }

    // The threshold parameter is in dB.
    static float thresholdFromDecibels (float dB) noexcept { return std::pow (10.0f, 0.05f * dB); }

private:
    Parameters raw;
    ZeNoiseGate core;
    std::atomic<float> threshold { 1.0e-4f };
};
