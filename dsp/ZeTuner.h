#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"

// Tuner pitch detector; mutes the block while its page shows and muting is on. Placeholder until the stage is built: binds its switches and
// processes nothing.
class ZeTuner : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);
    void prepare (double sampleRate, juce::uint32 maximumBlockSize);
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    float detectedFrequency() const noexcept { return frequency.load (std::memory_order_relaxed); }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    std::atomic<float> frequency { 0.0f };
};
