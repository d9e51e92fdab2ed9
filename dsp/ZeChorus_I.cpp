#include "dsp/ZeChorus_I.h"

void ZeChorus_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsChorusOn = fetchRaw (apvts, "isChorusOn");
    rawIsChorusMonoStereo = fetchRaw (apvts, "isChorusMonoStereo");
    for (auto* id : { "isChorusOn", "chorusLevel", "chorusRate", "chorusDepth" })
        apvts.addParameterListener (id, this);
}

void ZeChorus_I::prepare (double) {}
void ZeChorus_I::reset() noexcept {}
void ZeChorus_I::processMono (float*, int) noexcept {}
void ZeChorus_I::processStereo (float*, float*, int) noexcept {}
void ZeChorus_I::parameterChanged (const juce::String&, float) {}
