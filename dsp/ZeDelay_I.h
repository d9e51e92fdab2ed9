#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"

// Tempo delay; rings on for 15 s after switching off when spill-over is on. Placeholder until the stage is built: binds its switches and
// processes nothing.
class ZeDelay_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);
    void prepare (double sampleRate);
    void reset() noexcept;
    bool isOn() const noexcept { return isSwitchOn (rawIsDelayOn); }
    bool isSpillingOver() const noexcept { return spillingOver.load (std::memory_order_relaxed); }
    void process (float* left, float* right, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    double previousTapTime = 0.0;
    double lastTapTime = juce::Time::getMillisecondCounterHiRes();

private:
    std::atomic<float>* rawIsDelayOn = nullptr;
    std::atomic<bool> spillingOver { false };
};
