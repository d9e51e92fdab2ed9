#include "processor/ZePluginAudioProcessor.h"

#include "dsp/ZeDecibels.h"

void ZePluginAudioProcessor::bindParameters()
{
    rawInputGaindB = fetchRaw (apvts, "inputGaindB");
    rawOutputGaindB = fetchRaw (apvts, "outputGaindB");
    followRestoredPage();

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

void ZePluginAudioProcessor::followRestoredPage()
{
    // The raw pointers were bound once at construction and never change. A state or preset load
    // only picks up the page: binding again would rewrite pointers the audio thread is reading,
    // from whichever thread the load runs on.
    visibleFxTab.store (positionOf (apvts.getRawParameterValue ("fxVisible")));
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
