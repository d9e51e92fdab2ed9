/*
 * Links the compressor core to its parameter. The listener converts and stores the amount and
 * raises a request, which process consumes before its block.
 */
#include "dsp/ZeComp_I.h"

void ZeComp_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    bind ({ fetchRaw (apvts, "isCompOn"), fetchRaw (apvts, "compCompression") });
    apvts.addParameterListener ("compCompression", this);
}

void ZeComp_I::prepare (double sampleRate)
{
    core.setSampleRate (sampleRate);

    // Without a bound parameter the default amount stays: 0.7 x 0.6 + 0.1 = 0.52.
    if (raw.compCompression != nullptr)
        amount.store (amountFromCompression (readRaw (raw.compCompression)), std::memory_order_relaxed);
    // Cleared because the amount is applied just below.
    amountChange.consume();
    core.setAmount (amount.load (std::memory_order_relaxed));
    core.prepareDynamics();
}

void ZeComp_I::process (float* samples, int count) noexcept
{
    if (amountChange.consume())
        core.setAmount (amount.load (std::memory_order_relaxed));
    core.process (samples, count);
}

void ZeComp_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "compCompression")
    {
        amount.store (amountFromCompression (newValue), std::memory_order_relaxed);
        amountChange.request();
    }
}
