#include "dsp/ZePrePostEQ_I.h"

void ZePrePostEQ_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsLowCutOn = fetchRaw (apvts, "isLowCutOn");
    rawIsHighCutOn = fetchRaw (apvts, "isHighCutOn");
    for (auto* id : { "lowCutFreq", "highCutFreq" })
        apvts.addParameterListener (id, this);
}

void ZePrePostEQ_I::prepare (double) {}
void ZePrePostEQ_I::reset() noexcept {}
void ZePrePostEQ_I::processLowCut (float*, int) noexcept {}
void ZePrePostEQ_I::processHighCut (float*, int) noexcept {}
void ZePrePostEQ_I::parameterChanged (const juce::String&, float) {}
