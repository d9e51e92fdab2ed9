#include "dsp/ZeTuner.h"

void ZeTuner::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    for (auto* id : { "isTunerMuted", "tunerPitch", "fxVisible" })
        apvts.addParameterListener (id, this);
}

void ZeTuner::prepare (double, juce::uint32) {}
void ZeTuner::process (juce::AudioBuffer<float>&) noexcept {}
void ZeTuner::parameterChanged (const juce::String&, float) {}
