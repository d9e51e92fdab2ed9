#pragma once

// The heaviest setting of the processor: every stage of the chain switched on, the modulation
// effects in their stereo position, dynamic control driving all ten targets, and the tuner page
// shown (unmuted, so the rest of the chain still sounds). The reliability tests run the engine in
// this setting so that every stage sees every block.

#include "processor/ZePluginAudioProcessor.h"

#include <cmath>
#include <utility>
#include <vector>

namespace harness
{
// Parameter values in their own ranges.
inline std::vector<std::pair<juce::String, float>> allModulesOnValues (bool secondChannel = false)
{
    std::vector<std::pair<juce::String, float>> values;
    for (auto* id : { "isLowCutOn", "isHighCutOn", "isGateOn", "isCompOn", "isOverdriveOn", "isAmpOn", "isCabOn",
                      "isChorusOn", "isPhaserOn", "isDelayOn", "isReverbOn", "isDynControlOn" })
        values.emplace_back (id, 1.0f);
    values.emplace_back ("isChorusMonoStereo", 2.0f);
    values.emplace_back ("isPhaserMonoStereo", 2.0f);
    values.emplace_back ("ch1orCh2", secondChannel ? 1.0f : 0.0f);
    for (int n = 0; n < 10; ++n)
        values.emplace_back ("isDynOn_" + juce::String (n), 1.0f);
    values.emplace_back ("fxVisible", 0.0f);
    values.emplace_back ("isTunerMuted", 0.0f);
    return values;
}

// Sets the values as a host would, notifying the listeners.
inline void switchAllModulesOn (ZePluginAudioProcessor& processor, bool secondChannel = false)
{
    for (const auto& [id, value] : allModulesOnValues (secondChannel))
    {
        auto* parameter = processor.apvts.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// The amplifier mutes its first 0.3 s and fades in over the next 0.3 s after the models are
// loaded; tests that look at a few blocks start with the fade already over.
inline void skipAmpFadeIn (ZePluginAudioProcessor& processor)
{
    for (auto* model : { &processor.amp.channel1Model, &processor.amp.channel2Model })
    {
        model->fadeActive = false;
        model->fadeGain = 1.0f;
    }
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }
    return true;
}
} // namespace harness
