#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"

// One-knob compressor. Placeholder until the stage is built: binds its switches and
// processes nothing.
class ZeComp_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);
    void prepare (double sampleRate);
    void reset() noexcept;
    bool isOn() const noexcept { return isSwitchOn (rawIsCompOn); }
    void process (float* samples, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    std::atomic<float>* rawIsCompOn = nullptr;
};
