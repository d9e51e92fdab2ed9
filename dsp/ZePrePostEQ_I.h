#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ZeBiquad.h"
#include "dsp/ZeRawParameter.h"
#include "dsp/ZeRequestFlag.h"

// The two cut filters that frame the amplifier: a second-order high-pass (low cut) near the start
// of the chain, before the gate's detector, and a second-order low-pass (high cut) after the
// cabinet. Both run on channel 0 only.
//
// Threads: parameterChanged may run on any thread. It only stores the new frequency and asks for
// a design; the audio thread designs the section at the start of its next call, so a section is
// never redesigned while it filters.
class ZePrePostEQ_I : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct Parameters
    {
        std::atomic<float>* isLowCutOn = nullptr;
        std::atomic<float>* isHighCutOn = nullptr;
        std::atomic<float>* lowCutFreq = nullptr;
        std::atomic<float>* highCutFreq = nullptr;
    };

    // The RBJ Q of both cuts; deliberately 0.707 rather than 1/sqrt(2), which sounds the same.
    static constexpr float q = 0.707f;

    void bind (const Parameters& rawValues) noexcept { raw = rawValues; }
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);

    // Not concurrent with processing (host contract). Designs both sections from the current
    // frequencies, which come from the bound raw values when there are any.
    void prepare (double sampleRate);
    void reset() noexcept;

    bool isLowCutOn() const noexcept { return isSwitchOn (raw.isLowCutOn); }
    bool isHighCutOn() const noexcept { return isSwitchOn (raw.isHighCutOn); }
    void processLowCut (float* samples, int count) noexcept;
    void processHighCut (float* samples, int count) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // For inspection on the audio thread or when nothing processes.
    const ZeBiquad& getLowCut() const noexcept { return lowCut; }
    const ZeBiquad& getHighCut() const noexcept { return highCut; }

private:
    void designLowCut() noexcept;
    void designHighCut() noexcept;

    Parameters raw;

    // Audio thread (and prepare).
    ZeBiquad lowCut;
    ZeBiquad highCut;
    double sampleRate = 48000.0;

    // Written by the listener, read when the audio thread designs.
    std::atomic<float> lowCutFrequency { 60.0f };
    std::atomic<float> highCutFrequency { 16000.0f };
    ZeRequestFlag lowCutDesign;
    ZeRequestFlag highCutDesign;
};
