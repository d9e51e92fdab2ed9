#include "dsp/ZePhaser_I.h"

void ZePhaser_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsPhaserOn = fetchRaw (apvts, "isPhaserOn");
    rawIsPhaserMonoStereo = fetchRaw (apvts, "isPhaserMonoStereo");
    for (auto* id : { "isPhaserOn", "phaserLevel", "phaserRate", "phaserDepth" })
        apvts.addParameterListener (id, this);
}

void ZePhaser_I::prepare (double) {}
void ZePhaser_I::reset() noexcept {}
void ZePhaser_I::processMono (float*, int) noexcept {}
void ZePhaser_I::processStereo (float*, float*, int) noexcept {}
void ZePhaser_I::parameterChanged (const juce::String&, float) {}
