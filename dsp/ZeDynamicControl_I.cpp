#include "dsp/ZeDynamicControl_I.h"

void ZeDynamicAnalyser::process (const float*, float, int) noexcept {}
void ZeDynamicAnalyser::reset() noexcept {}

void ZeDynamicControl_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsDynControlOn = fetchRaw (apvts, "isDynControlOn");
    apvts.addParameterListener ("dynBal", this);
    apvts.addParameterListener ("dynSmooth", this);
    for (int n = 0; n < 10; ++n)
        for (auto* prefix : { "isDynOn_", "dynRhytmVal_", "dynLeadVal_" })
            apvts.addParameterListener (juce::String (prefix) + juce::String (n), this);
}

void ZeDynamicControl_I::prepare (double) {}
void ZeDynamicControl_I::parameterChanged (const juce::String&, float) {}
