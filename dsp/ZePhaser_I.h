#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZePhaser.h"
#include "dsp/ZeRawParameter.h"
#include "dsp/ZeRequestFlag.h"

// The phaser stage: holds the core and the raw values of its parameters. It runs in one of three
// positions (0 right after the compressor, 1 right after the gate, 2 stereo right after the copy
// to stereo); the chain reads the switch and the position once per block.
//
// Threads: parameterChanged may run on any thread. It only stores single values and raises
// requests; the audio thread applies them, and clears the state after a switch-on, at the start
// of the stage's next run, so the listener never touches what the audio thread is reading.
class ZePhaser_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct RawValues
    {
        std::atomic<float>* isOn = nullptr;
        std::atomic<float>* position = nullptr;
        std::atomic<float>* level = nullptr;
        std::atomic<float>* rate = nullptr;
        std::atomic<float>* depth = nullptr;
    };

    // Takes the raw values and their current settings; does not register a listener.
    void bind (const RawValues& values) noexcept;
    // Fetches the raw values from the tree and listens to the switch, level, rate and depth.
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);

    // Not while audio runs.
    void prepare (double sampleRate) noexcept;
    // On the audio thread, or while it does not run.
    void reset() noexcept;

    bool isOn() const noexcept { return isSwitchOn (raw.isOn); }
    int position() const noexcept { return positionOf (raw.position); }
    void processMono (float* samples, int count) noexcept;
    void processStereo (float* left, float* right, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    const ZePhaser& getCore() const noexcept { return phaser; }

private:
    void applyRequests() noexcept;
    void applySettings() noexcept;

    RawValues raw;
    ZePhaser phaser;

    std::atomic<float> level { 0.0f }, rate { 0.0f }, depth { 0.0f };
    ZeRequestFlag settingsRequest;
    ZeRequestFlag resetRequest;
};
