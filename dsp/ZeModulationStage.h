#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeRawParameter.h"
#include "dsp/ZeRequestFlag.h"

// A modulation effect stage (chorus, phaser): holds the core and the raw values of its five
// parameters (switch, position, level, rate, depth). The stage runs in one of three positions;
// the chain reads the switch and the position once per block. The core needs prepare, reset,
// processMono, processStereo and the three setters.
//
// Threads: parameterChanged may run on any thread. It only stores single values and raises
// requests; the audio thread applies them, and clears the state after a switch-on, at the start
// of the stage's next run, so the listener never touches what the audio thread is reading.
template <typename Core>
class ZeModulationStage : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct ParameterIds
    {
        const char* isOn;
        const char* position;
        const char* level;
        const char* rate;
        const char* depth;
    };

    struct RawValues
    {
        std::atomic<float>* isOn = nullptr;
        std::atomic<float>* position = nullptr;
        std::atomic<float>* level = nullptr;
        std::atomic<float>* rate = nullptr;
        std::atomic<float>* depth = nullptr;
    };

    explicit ZeModulationStage (const ParameterIds& parameterIds) noexcept : ids (parameterIds) {}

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

    const Core& getCore() const noexcept { return core; }

private:
    void applyRequests() noexcept;
    void applySettings() noexcept;

    const ParameterIds ids;
    RawValues raw;
    Core core;

    std::atomic<float> level { 0.0f }, rate { 0.0f }, depth { 0.0f };
    ZeRequestFlag settingsRequest;
    ZeRequestFlag resetRequest;
};
