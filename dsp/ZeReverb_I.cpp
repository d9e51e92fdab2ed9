#include "dsp/ZeReverb_I.h"

void ZeReverb_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    RawValues values;
    values.isOn = fetchRaw (apvts, "isReverbOn");
    values.isSpillOverOn = fetchRaw (apvts, "isReverbSpillOverOn");
    values.level = fetchRaw (apvts, "reverbLevel");
    bind (values);

    for (auto* id : { "isReverbOn", "isReverbSpillOverOn", "reverbLevel" })
        apvts.addParameterListener (id, this);
}

void ZeReverb_I::prepare (double sampleRate)
{
    core.prepare (static_cast<float> (sampleRate));

    const float x = readRaw (raw.level);
    level.store (x, std::memory_order_relaxed);
    applyLevel (x);
}

void ZeReverb_I::applyLevel (float x) noexcept
{
    appliedLevel = x;
    core.setLevel (x);
}

void ZeReverb_I::reset() noexcept
{
    resetRequest.consume();
    core.reset();
}

void ZeReverb_I::process (float* left, float* right, int count) noexcept
{
    // Wet and output gain come from one value, so they always change together.
    const float x = level.load (std::memory_order_relaxed);
    if (x != appliedLevel)
        applyLevel (x);

    // The switch-on clear, asked for by the listener, happens here before the reverb runs again.
    if (resetRequest.consume())
        core.reset();

    core.process (left, right, count, isSpillingOver());
}

void ZeReverb_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "isReverbOn")
    {
        // (int) value = 1 means on, written so that no value (a NaN included) is cast.
        if (newValue >= 1.0f && newValue < 2.0f)
        {
            resetRequest.request();
            switchedOn();
        }
        else
        {
            switchedOff (isSwitchOn (raw.isSpillOverOn));
        }
    }
    else if (parameterID == "reverbLevel")
    {
        level.store (newValue, std::memory_order_relaxed);
    }
}
