#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeDelay.h"
#include "dsp/ZeRawParameter.h"
#include "dsp/ZeRequestFlag.h"
#include "dsp/ZeSpillOverTimer.h"

#include <atomic>

// The delay stage: holds the delay, its raw parameter values and the tap-tempo times, and follows
// its parameters. Switched off with spill-over on, the echoes ring on for 15 s with the input
// muted (ZeSpillOverTimer).
//
// Threads: parameterChanged may run on any thread. It only stores single values in atomics and
// raises requests; the audio thread copies the values into the delay and carries out a new tempo
// or a switch-on reset at the start of its next block. prepare and reset run on the audio thread
// or while no block runs (the processor's contract).
class ZeDelay_I : public juce::AudioProcessorValueTreeState::Listener,
                  public ZeSpillOverTimer
{
public:
    struct RawValues
    {
        std::atomic<float>* isOn = nullptr;
        std::atomic<float>* isSyncOn = nullptr;
        std::atomic<float>* isDigitalAnalog = nullptr;
        std::atomic<float>* isMonoStereo = nullptr;
        std::atomic<float>* isSpillOverOn = nullptr;
        std::atomic<float>* level = nullptr;
        std::atomic<float>* feedback = nullptr;
        std::atomic<float>* timeDivision = nullptr;
        std::atomic<float>* bpm = nullptr;
    };

    ZeDelay_I();

    void bind (const RawValues& values) noexcept { raw = values; }
    // Fetches the raw values and listens to every one of them except "isDelaySyncOn", which the
    // delay panel acts on.
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);

    void prepare (double sampleRate);
    void reset() noexcept;
    bool isOn() const noexcept { return isSwitchOn (raw.isOn); }
    void process (float* left, float* right, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    ZeDelay core;

    // Tap tempo (ms of the high-resolution counter): touched only by the tap-tempo stage action,
    // on the message thread.
    double previousTapTime = 0.0;
    double lastTapTime;

private:
    void applySettings() noexcept;

    RawValues raw;

    // Latest values from the listener, copied into the core by the audio thread.
    std::atomic<float> level { 0.2f };
    std::atomic<float> feedback { 0.25f };
    std::atomic<bool> pingPong { true };
    std::atomic<bool> analog { false };
    std::atomic<float> bpm { 80.0f };
    std::atomic<int> divisionIndex { 8 };

    ZeRequestFlag tempoRequest;
    ZeRequestFlag resetRequest;
};
