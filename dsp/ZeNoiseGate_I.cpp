/*
 * Binds the gate's switch and its threshold in dB. The threshold reaches the audio thread as a
 * linear value: the listener converts and stores it, and each computeGain copies it into the core
 * before detecting.
 */
#include "dsp/ZeNoiseGate_I.h"

void ZeNoiseGate_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    bind ({ fetchRaw (apvts, "isGateOn"), fetchRaw (apvts, "gateThreshold") });
    apvts.addParameterListener ("gateThreshold", this);
}

void ZeNoiseGate_I::prepare (double sampleRate, int maximumBlockSize)
{
    jassertquiet (maximumBlockSize <= ZeNoiseGate::capacity);

    core.prepare (sampleRate);
    // Unbound, the last stored threshold is kept. A setting of -80 dB gives 10^-4.
    if (raw.gateThreshold != nullptr)
        threshold.store (thresholdFromDecibels (readRaw (raw.gateThreshold)), std::memory_order_relaxed);
    core.threshold = threshold.load (std::memory_order_relaxed);
}

void ZeNoiseGate_I::computeGain (const float* samples, int count) noexcept
{
    core.threshold = threshold.load (std::memory_order_relaxed);
    core.computeGain (samples, count);
}

void ZeNoiseGate_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "gateThreshold")
        threshold.store (thresholdFromDecibels (newValue), std::memory_order_relaxed);
}
