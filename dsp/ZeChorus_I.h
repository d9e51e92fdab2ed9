#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"

// Three-voice chorus in one of three positions. Placeholder until the stage is built: binds its switches and
// processes nothing.
class ZeChorus_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);
    void prepare (double sampleRate);
    void reset() noexcept;
    bool isOn() const noexcept { return isSwitchOn (rawIsChorusOn); }
    int position() const noexcept { return positionOf (rawIsChorusMonoStereo); }
    void processMono (float* samples, int count) noexcept;
    void processStereo (float* left, float* right, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    std::atomic<float>* rawIsChorusOn = nullptr;
    std::atomic<float>* rawIsChorusMonoStereo = nullptr;
};
