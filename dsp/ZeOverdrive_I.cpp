#include "dsp/ZeOverdrive_I.h"

void ZeOverdrive_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsOverdriveOn = fetchRaw (apvts, "isOverdriveOn");
    for (auto* id : { "odDrive", "odTone", "odLevel" })
        apvts.addParameterListener (id, this);
}

void ZeOverdrive_I::prepare (double) {}
void ZeOverdrive_I::reset() noexcept {}
void ZeOverdrive_I::process (float*, int) noexcept {}
void ZeOverdrive_I::parameterChanged (const juce::String&, float) {}
