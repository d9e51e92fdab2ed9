#include "dsp/ZeReverb_I.h"

void ZeReverb_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsReverbOn = fetchRaw (apvts, "isReverbOn");
    for (auto* id : { "isReverbOn", "isReverbSpillOverOn", "reverbLevel" })
        apvts.addParameterListener (id, this);
}

void ZeReverb_I::prepare (double) {}
void ZeReverb_I::reset() noexcept {}
void ZeReverb_I::process (float*, float*, int) noexcept {}
void ZeReverb_I::parameterChanged (const juce::String&, float) {}
