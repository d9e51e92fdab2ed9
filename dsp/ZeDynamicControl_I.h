#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

#include "dsp/ZeDynamicAnalyser.h"
#include "dsp/ZeRawParameter.h"

// Moves up to ten target parameters between their rhythm and lead values as the analyser's share
// of lead playing changes: every 33 ms it sets each enabled target as a complete host gesture, so
// the modules, the editor and the host's automation see it like a user's change.
//
// Threads: the listener may run on any thread; it stores single values in atomics and hands
// everything that touches the analyser's state to the audio thread as requests. The timer starts
// and runs on the message thread only; a prepare on another thread posts the start there.
class ZeDynamicControl_I : public juce::AudioProcessorValueTreeState::Listener,
                           public juce::Timer
{
public:
    static constexpr int numTargets = 10;
    static constexpr int timerIntervalMs = 33;

    struct Parameters
    {
        std::atomic<float>* isDynControlOn = nullptr;
        std::atomic<float>* dynBal = nullptr;
        std::atomic<float>* dynSmooth = nullptr;
    };

    ZeDynamicControl_I();
    ~ZeDynamicControl_I() override;

    void bind (const Parameters& raw) noexcept { parameters = raw; }
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);

    // The tree whose target parameters the timer moves, and whose per-target settings prepare
    // reads.
    void setParameterTree (juce::AudioProcessorValueTreeState& apvts);

    // Allocates; never while a block is processed. Starts the timer (on the message thread).
    void prepare (double sampleRate);

    // Gates the analysis in the chain and the timer.
    bool isOn() const noexcept { return isSwitchOn (parameters.isDynControlOn); }

    void updateEnabled() noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    static const char* targetIdOf (int index) noexcept;
    bool isTargetEnabled (int index) const noexcept { return targetEnabled[(size_t) index].load (std::memory_order_relaxed); }
    float getRhythmValue (int index) const noexcept { return rhythmValues[(size_t) index].load (std::memory_order_relaxed); }
    float getLeadValue (int index) const noexcept { return leadValues[(size_t) index].load (std::memory_order_relaxed); }

    ZeDynamicAnalyser analyser;

private:
    void startTimerOnMessageThread();

    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::array<juce::String, numTargets> targetIds;
    std::array<juce::RangedAudioParameter*, numTargets> targetParameters {};
    std::array<std::atomic<bool>, numTargets> targetEnabled {};
    std::array<std::atomic<float>, numTargets> rhythmValues {};
    std::array<std::atomic<float>, numTargets> leadValues {};
    Parameters parameters;

    // Outlives this object in posted timer starts, which then find it gone.
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE (ZeDynamicControl_I)
};
