#include "processor/ZePluginAudioProcessor.h"

#include "dsp/ZeDecibels.h"

void ZePluginAudioProcessor::bindParameters()
{
    rawInputGaindB = fetchRaw (apvts, "inputGaindB");
    rawOutputGaindB = fetchRaw (apvts, "outputGaindB");
    rawDelaySyncOn = fetchRaw (apvts, "isDelaySyncOn");
    rawDelayBpm = fetchRaw (apvts, "delayBpm");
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

void ZePluginAudioProcessor::publishRestoredValues()
{
    // A switch keeps the raw value a host sent (0.65 reads as on), and replacing the tree leaves
    // a parameter alone when its value in its own range does not change: after a restore the host
    // would go on reading 0.65 (its automation lane, its generic view, and what it saves next).
    // So every parameter whose host value is not the restored one is told it again. Continuous
    // parameters only differ by rounding between the two conversions, which is left alone.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const float restored = ranged->convertTo0to1 (apvts.getRawParameterValue (ranged->paramID)->load());
        const float shown = ranged->getValue();
        const bool differs = ranged->isDiscrete() ? shown != restored : std::abs (shown - restored) > 1.0e-6f;
        if (differs)
            ranged->setValueNotifyingHost (restored);
    }
}

void ZePluginAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "inputGaindB")
        inputGainLinear.store (decibelsToGain (newValue));
    else if (parameterID == "outputGaindB")
        outputGainLinear.store (decibelsToGain (newValue));
    else if (parameterID == "delayBpm" && isFollowingHostTempo())
        return; // the host's tempo, not the player's
    else
        markPresetModified();
}
