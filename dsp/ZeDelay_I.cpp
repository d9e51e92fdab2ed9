#include "dsp/ZeDelay_I.h"

void ZeDelay_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsDelayOn = fetchRaw (apvts, "isDelayOn");
    for (auto* id : { "isDelayOn", "isDelayDigitalAnalog", "isDelayMonoStereo", "isDelaySpillOverOn",
                      "delayLevel", "delayFeedback", "delayTimeDivision", "delayBpm" })
        apvts.addParameterListener (id, this);
}

void ZeDelay_I::prepare (double) {}
void ZeDelay_I::reset() noexcept {}
void ZeDelay_I::process (float*, float*, int) noexcept {}
void ZeDelay_I::parameterChanged (const juce::String&, float) {}
