#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"

// Two-channel amplifier: a neural preamp per channel framed by its tone stack and volume.
// Placeholder until the stage is built: binds its parameters and passes the signal.
class ZeAmp : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);
    void prepare (double sampleRate);
    void reset (bool clearNetwork) noexcept;
    void process (float* samples, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    std::atomic<float>* rawIsAmpOn = nullptr;
};
