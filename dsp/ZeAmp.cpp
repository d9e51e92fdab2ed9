#include "dsp/ZeAmp.h"

void ZeAmp::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    rawIsAmpOn = fetchRaw (apvts, "isAmpOn");
    for (auto* id : { "ch1orCh2", "gain_1", "volume_1", "treble_1", "middle_1", "bass_1",
                      "gain_2", "volume_2", "treble_2", "middle_2", "bass_2" })
        apvts.addParameterListener (id, this);
}

void ZeAmp::prepare (double) {}
void ZeAmp::reset (bool) noexcept {}
void ZeAmp::process (float*, int) noexcept {}
void ZeAmp::parameterChanged (const juce::String&, float) {}
