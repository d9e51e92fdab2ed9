#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"

// Low cut before the gate detector and high cut after the cabinet. Placeholder until the stage is built: binds its switches and
// processes nothing.
class ZePrePostEQ_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);
    void prepare (double sampleRate);
    void reset() noexcept;
    bool isLowCutOn() const noexcept { return isSwitchOn (rawIsLowCutOn); }
    bool isHighCutOn() const noexcept { return isSwitchOn (rawIsHighCutOn); }
    void processLowCut (float* samples, int count) noexcept;
    void processHighCut (float* samples, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    std::atomic<float>* rawIsLowCutOn = nullptr;
    std::atomic<float>* rawIsHighCutOn = nullptr;
};
