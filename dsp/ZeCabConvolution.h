#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"

// Cabinet impulse response. Placeholder until the stage is built: binds its switch and passes
// the signal.
class ZeCabConvolution
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& apvts) { rawIsCabOn = fetchRaw (apvts, "isCabOn"); }
    void prepare (double sampleRate, juce::uint32 maximumBlockSize);
    void reset() noexcept;
    bool isOn() const noexcept { return isSwitchOn (rawIsCabOn); }
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    std::atomic<float>* rawIsCabOn = nullptr;
};
