#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <string_view>

#include "dsp/ZeAmpModel.h"
#include "dsp/ZeRawParameter.h"
#include "dsp/ZeRequestFlag.h"

// The two-channel amplifier: for the selected channel a bass shelf, a middle peak, that channel's
// neural preamp, a treble shelf and a smoothed output volume, on channel 0 of the block. The
// channels differ in their model and in fixed offsets on their tone and volume controls. Each
// channel has its own coefficients; the three filter histories are shared, so a channel switch
// continues from the other channel's filter state.
//
// Threads: parameterChanged may run on any thread. It stores the new values in atomics and raises
// requests; the audio thread designs the tone sections and starts the volume and gain ramps at the
// start of its next block. prepare and reset run while no audio is processed (reset also on the
// audio thread itself).
class ZeAmp : public juce::AudioProcessorValueTreeState::Listener
{
public:
    // The raw values the stage reads, in the parameter tree's order.
    struct RawValues
    {
        std::atomic<float>* isAmpOn = nullptr;
        std::atomic<float>* ch1orCh2 = nullptr;
        std::atomic<float>* gain1 = nullptr;
        std::atomic<float>* volume1 = nullptr;
        std::atomic<float>* treble1 = nullptr;
        std::atomic<float>* middle1 = nullptr;
        std::atomic<float>* bass1 = nullptr;
        std::atomic<float>* gain2 = nullptr;
        std::atomic<float>* volume2 = nullptr;
        std::atomic<float>* treble2 = nullptr;
        std::atomic<float>* middle2 = nullptr;
        std::atomic<float>* bass2 = nullptr;
    };

    // Both models are loaded here, channel 1 first; a text that cannot be read throws (see
    // ZeModelWeights).
    ZeAmp (std::string_view channel1ModelText, std::string_view channel2ModelText);
    ~ZeAmp() override = default;

    // The parameter tree hands out the same pointers on every binding, and the processor binds
    // again after each state or preset load while audio may run: only a changed pointer is written,
    // so binding again does not write what the audio thread reads.
    void bind (const RawValues& values) noexcept;
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void prepare (double newSampleRate);
    void applyParameters();
    void reset (bool clearNetwork) noexcept;
    void process (float* samples, int count) noexcept;

    bool isOn() const noexcept { return isSwitchOn (raw.isAmpOn); }

    // Design one channel's section (channel 1 or 2) on the calling thread: the audio thread, or
    // the prepare step.
    void setTreble (float dB, int channel) noexcept;
    void setMiddle (float dB, int channel) noexcept;
    void setBass (float dB, int channel) noexcept;

    struct FirstOrderSection
    {
        float b0 = 0.0f, b1 = 0.0f, norm = 0.0f, a1 = 0.0f;
    };
    struct FirstOrderHistory
    {
        float x1 = 0.0f, y1 = 0.0f;
    };
    struct PeakSection
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, norm = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    struct PeakHistory
    {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    };

    // Fixed offsets in dB, added to the parameter values before conversion.
    static constexpr float volumeOffset1 = 2.5f, volumeOffset2 = 3.2f;
    static constexpr float trebleOffset1 = 1.3f, middleOffset1 = -0.8f, bassOffset1 = -1.3f;

    ZeAmpModel channel1Model;
    ZeAmpModel channel2Model;
    double sampleRate = 48000.0;
    std::atomic<bool> useChannel2 { false };
    juce::SmoothedValue<float> volume1 { 1.0f };
    float treble1Gain = 1.0f, middle1Gain = 1.0f, bass1Gain = 1.0f;
    juce::SmoothedValue<float> volume2 { 1.0f };
    float treble2Gain = 1.0f, middle2Gain = 1.0f, bass2Gain = 1.0f;
    float bassOmega = 0.0f;
    FirstOrderSection bass1, bass2;
    FirstOrderHistory bassHistory;
    float middleRadiansPerHz = 0.0f;
    float middleOmega = 0.0f;
    float middleMinus2Cos = 0.0f;
    PeakSection middle1, middle2;
    PeakHistory middleHistory;
    float trebleOmega = 0.0f;
    FirstOrderSection treble1, treble2;
    FirstOrderHistory trebleHistory;

private:
    void setRates (double newSampleRate) noexcept;
    void takeRequests() noexcept;
    void takeVolumeRequests() noexcept;
    void settleVolumes() noexcept;

    RawValues raw;

    // Values handed over by the listener, per channel (index 0 channel 1).
    struct ToneValues
    {
        std::atomic<float> treble { 0.0f }, middle { 0.0f }, bass { 0.0f };
    };
    std::array<ToneValues, 2> requestedTone;
    std::array<ZeRequestFlag, 2> toneRequest;
    std::array<std::atomic<float>, 2> requestedVolume { { 1.0f, 1.0f } };
    std::array<ZeRequestFlag, 2> volumeRequest;

    JUCE_DECLARE_NON_COPYABLE (ZeAmp)
};
