#include "dsp/ZeNoiseGate_I.h"

void ZeNoiseGate_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsGateOn = fetchRaw (apvts, "isGateOn");
    apvts.addParameterListener ("gateThreshold", this);
}

void ZeNoiseGate_I::prepare (double, int) {}
void ZeNoiseGate_I::reset() noexcept {}
void ZeNoiseGate_I::computeGain (const float*, int) noexcept {}
void ZeNoiseGate_I::applyGain (float*, int) noexcept {}
void ZeNoiseGate_I::parameterChanged (const juce::String&, float) {}
