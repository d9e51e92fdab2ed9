#include "dsp/ZeComp_I.h"

void ZeComp_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsCompOn = fetchRaw (apvts, "isCompOn");
    apvts.addParameterListener ("compCompression", this);
}

void ZeComp_I::prepare (double) {}
void ZeComp_I::reset() noexcept {}
void ZeComp_I::process (float*, int) noexcept {}
void ZeComp_I::parameterChanged (const juce::String&, float) {}
