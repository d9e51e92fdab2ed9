#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"
#include "dsp/ZeRequestFlag.h"
#include "dsp/ZeReverb.h"
#include "dsp/ZeSpillOverTimer.h"

#include <atomic>

// The reverb stage: holds the reverb and its raw parameter values and follows its parameters.
// Switched off with spill-over on, the tail rings on for 15 s with the input muted
// (ZeSpillOverTimer).
//
// Threads: parameterChanged may run on any thread. It stores the level in an atomic and raises
// the switch-on reset as a request; the audio thread applies both at the start of its next block.
// prepare and reset run on the audio thread or while no block runs (the processor's contract).
class ZeReverb_I : public juce::AudioProcessorValueTreeState::Listener,
                   public ZeSpillOverTimer
{
public:
    struct RawValues
    {
        std::atomic<float>* isOn = nullptr;
        std::atomic<float>* isSpillOverOn = nullptr;
        std::atomic<float>* level = nullptr;
    };

    void bind (const RawValues& values) noexcept { raw = values; }
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);

    void prepare (double sampleRate);
    void reset() noexcept;
    bool isOn() const noexcept { return isSwitchOn (raw.isOn); }
    void process (float* left, float* right, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    ZeReverb core;

private:
    void applyLevel (float x) noexcept;

    RawValues raw;
    std::atomic<float> level { 0.0f };
    float appliedLevel = 0.0f; // audio thread: the level the core was last set to
    ZeRequestFlag resetRequest;
};
