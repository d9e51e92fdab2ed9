#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"

// Noise gate: the detector fills a gain buffer, the chain applies it after the high cut. Placeholder until the stage is built: binds its switches and
// processes nothing.
class ZeNoiseGate_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    bool isOn() const noexcept { return isSwitchOn (rawIsGateOn); }
    void computeGain (const float* samples, int count) noexcept;
    void applyGain (float* samples, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    std::atomic<float>* rawIsGateOn = nullptr;
};
