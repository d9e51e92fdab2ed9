#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"

// Judges rhythm against lead playing from the input's band balance. Placeholder until the stage
// is built: binds its parameters and analyses nothing.
class ZeDynamicAnalyser
{
public:
    void process (const float* samples, float inputGain, int count) noexcept;
    void reset() noexcept;
};

// Moves up to ten target parameters between their rhythm and lead values. Placeholder.
class ZeDynamicControl_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);
    void setParameterTree (juce::AudioProcessorValueTreeState& apvts) { tree = &apvts; }
    void prepare (double sampleRate);
    bool isOn() const noexcept { return isSwitchOn (rawIsDynControlOn); }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    ZeDynamicAnalyser analyser;

private:
    std::atomic<float>* rawIsDynControlOn = nullptr;
    juce::AudioProcessorValueTreeState* tree = nullptr;
};
