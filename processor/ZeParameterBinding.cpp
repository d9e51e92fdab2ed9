#include "processor/ZePluginAudioProcessor.h"

#include "dsp/ZeDecibels.h"

void ZePluginAudioProcessor::bindParameters()
{
    // The pointers never change and the tree ignores a listener it already has, so binding again
    // after a state or preset load only picks up the page.
    rawInputGaindB = fetchRaw (apvts, "inputGaindB");
    rawOutputGaindB = fetchRaw (apvts, "outputGaindB");
    visibleFxTab.store (positionOf (fetchRaw (apvts, "fxVisible")));

    tuner.bindParameters (apvts);
    dynamicControl.bindParameters (apvts);
    prePostEq.bindParameters (apvts);
    noiseGate.bindParameters (apvts);
    compressor.bindParameters (apvts);
    overdrive.bindParameters (apvts);
    amp.bindParameters (apvts);
    cabinet.bindParameters (apvts);
    chorus.bindParameters (apvts);
    phaser.bindParameters (apvts);
    delay.bindParameters (apvts);
    reverb.bindParameters (apvts);
}

void ZePluginAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "inputGaindB")
        inputGainLinear.store (decibelsToGain (newValue));
    else if (parameterID == "outputGaindB")
        outputGainLinear.store (decibelsToGain (newValue));
    else
        markPresetModified();
}
