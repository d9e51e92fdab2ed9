#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeOverdrive.h"
#include "dsp/ZeRawParameter.h"
#include "dsp/ZeRequestFlag.h"

// Overdrive pedal in front of the amplifier, on channel 0: clipper, tone and level.
//
// Threads: parameterChanged may run on any thread. Drive, tone and level each touch several
// fields (gains, filter coefficients), so the listener stores the new value and asks; the audio
// thread applies the settings at the start of its next block.
class ZeOverdrive_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct Parameters
    {
        std::atomic<float>* isOverdriveOn = nullptr;
        std::atomic<float>* odDrive = nullptr;
        std::atomic<float>* odTone = nullptr;
        std::atomic<float>* odLevel = nullptr;
    };

    // The positive half-wave clips with ideality 1.44, the negative with 1.34 (earlier and lower);
    // the clean input is mixed back at -10 dB.
    static constexpr double positiveIdeality = 1.44;
    static constexpr double negativeIdeality = 1.34;
    static constexpr double dryGain = 0.31622776601683794; // 10^-0.5

    ZeOverdrive_I();

    void bind (const Parameters& rawValues) noexcept { raw = rawValues; }
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);

    void prepare (double sampleRate);
    void reset() noexcept { core.reset(); }

    bool isOn() const noexcept { return isSwitchOn (raw.isOverdriveOn); }
    // Clipper, tone and level.
    void process (float* samples, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // For inspection on the audio thread or when nothing processes.
    const ZeOverdrive& getCore() const noexcept { return core; }

private:
    void applySettings() noexcept;

    Parameters raw;
    ZeOverdrive core;
    std::atomic<float> drive { 0.5f };
    std::atomic<float> tone { 0.5f };
    std::atomic<float> level { 0.5f };
    ZeRequestFlag settingsChange;
};
