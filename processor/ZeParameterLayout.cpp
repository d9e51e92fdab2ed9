// The 85 parameters in host order. The order of creation is the order every host shows, and it
// is part of the saved state of every session that used the plug-in: never reorder.

#include "processor/ZeParameterLayout.h"
#include "processor/ZePluginAudioProcessor.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The display name is the ID with its first letter in upper case.
juce::String displayNameOf (const juce::String& id)
{
    return id.substring (0, 1).toUpperCase() + id.substring (1);
}

// Linear range with a step of 0.01 and no skew.
void addFloat (Layout& layout, const juce::String& id, float minimum, float maximum, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, displayNameOf (id),
                                                             minimum, maximum, defaultValue));
}

void addBool (Layout& layout, const juce::String& id, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, displayNameOf (id), defaultValue));
}

void addFloat (Layout& layout, juce::StringArray& ids, const juce::String& id, float minimum, float maximum, float defaultValue)
{
    addFloat (layout, id, minimum, maximum, defaultValue);
    ids.add (id);
}

void addBool (Layout& layout, juce::StringArray& ids, const juce::String& id, bool defaultValue)
{
    addBool (layout, id, defaultValue);
    ids.add (id);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ZePluginAudioProcessor::createParameterLayout()
{
    Layout layout;

    addFloat (layout, "inputGaindB", -20.0f, 20.0f, 0.0f);
    addFloat (layout, "outputGaindB", -20.0f, 20.0f, 0.0f);
    addFloat (layout, "fxVisible", 0.0f, 3.0f, 1.0f);

    addTunerParameters (layout);
    addDynamicControlParameters (layout, presetParameterIds);
    addCutFilterParameters (layout, presetParameterIds);
    addGateParameters (layout, presetParameterIds);
    addCompressorParameters (layout, presetParameterIds);
    addOverdriveParameters (layout, presetParameterIds);
    addAmpParameters (layout, presetParameterIds);
    addBool (layout, presetParameterIds, "isCabOn", false);
    addChorusParameters (layout, presetParameterIds);
    addPhaserParameters (layout, presetParameterIds);
    addDelayParameters (layout, presetParameterIds);
    addReverbParameters (layout, presetParameterIds);

    return layout;
}

void ZePluginAudioProcessor::addTunerParameters (Layout& layout)
{
    addBool (layout, "isTunerMuted", true);
    addFloat (layout, "tunerPitch", 432.0f, 445.0f, 440.0f);
}

void ZePluginAudioProcessor::addDynamicControlParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isDynControlOn", true);
    addFloat (layout, ids, "dynBal", 0.0f, 1.0f, 0.5f);
    addFloat (layout, ids, "dynSmooth", 0.0f, 1.0f, 0.5f);

    using namespace ZeDynamicTargetRanges;
    for (int n = 0; n < count; ++n)
    {
        const auto suffix = juce::String (n);
        addBool (layout, ids, "isDynOn_" + suffix, false);
        addFloat (layout, ids, "dynRhytmVal_" + suffix, minimums[n], maximums[n], rhythmDefaults[n]);
        addFloat (layout, ids, "dynLeadVal_" + suffix, minimums[n], maximums[n], leadDefaults[n]);
    }
}

void ZePluginAudioProcessor::addCutFilterParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isLowCutOn", false);
    addFloat (layout, ids, "lowCutFreq", 50.0f, 150.0f, 60.0f);
    addBool (layout, ids, "isHighCutOn", false);
    addFloat (layout, ids, "highCutFreq", 6000.0f, 20000.0f, 16000.0f);
}

void ZePluginAudioProcessor::addGateParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isGateOn", false);
    addFloat (layout, ids, "gateThreshold", -90.0f, -40.0f, -80.0f);
}

void ZePluginAudioProcessor::addCompressorParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isCompOn", false);
    addFloat (layout, ids, "compCompression", 0.0f, 1.0f, 0.6f);
}

void ZePluginAudioProcessor::addOverdriveParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isOverdriveOn", false);
    addFloat (layout, ids, "odDrive", 0.0f, 1.0f, 0.5f);
    addFloat (layout, ids, "odTone", 0.0f, 1.0f, 0.5f);
    addFloat (layout, ids, "odLevel", 0.0f, 1.0f, 0.5f);
}

void ZePluginAudioProcessor::addAmpParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isAmpOn", false);
    addBool (layout, ids, "ch1orCh2", false);

    for (auto channel : { "1", "2" })
    {
        const juce::String suffix = juce::String ("_") + channel;
        addFloat (layout, ids, "gain" + suffix, 0.0f, 1.0f, 0.5f);
        addFloat (layout, ids, "volume" + suffix, -12.0f, 12.0f, 0.0f);
        addFloat (layout, ids, "treble" + suffix, -9.0f, 9.0f, 0.0f);
        addFloat (layout, ids, "middle" + suffix, -9.0f, 9.0f, 0.0f);
        addFloat (layout, ids, "bass" + suffix, -9.0f, 9.0f, 0.0f);
    }
}

void ZePluginAudioProcessor::addChorusParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isChorusOn", false);
    addFloat (layout, ids, "isChorusMonoStereo", 0.0f, 2.0f, 0.0f);
    addFloat (layout, ids, "chorusLevel", 0.0f, 1.0f, 0.8f);
    addFloat (layout, ids, "chorusRate", 0.0f, 1.0f, 0.3f);
    addFloat (layout, ids, "chorusDepth", 0.0f, 1.0f, 0.4f);
}

void ZePluginAudioProcessor::addPhaserParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isPhaserOn", false);
    addFloat (layout, ids, "isPhaserMonoStereo", 0.0f, 2.0f, 0.0f);
    addFloat (layout, ids, "phaserLevel", 0.0f, 1.0f, 0.8f);
    addFloat (layout, ids, "phaserRate", 0.0f, 1.0f, 0.5f);
    addFloat (layout, ids, "phaserDepth", 0.0f, 1.0f, 0.5f);
}

void ZePluginAudioProcessor::addDelayParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isDelayOn", false);
    addBool (layout, ids, "isDelaySyncOn", true);
    addBool (layout, ids, "isDelayDigitalAnalog", false);
    addBool (layout, ids, "isDelayMonoStereo", true);
    addBool (layout, ids, "isDelaySpillOverOn", false);
    addFloat (layout, ids, "delayLevel", 0.0f, 1.0f, 0.2f);
    addFloat (layout, ids, "delayFeedback", 0.0f, 1.0f, 0.25f);
    addFloat (layout, ids, "delayTimeDivision", 0.0f, 14.0f, 8.0f);
    addFloat (layout, ids, "delayBpm", 40.0f, 180.0f, 80.0f);
}

void ZePluginAudioProcessor::addReverbParameters (Layout& layout, juce::StringArray& ids)
{
    addBool (layout, ids, "isReverbOn", false);
    addBool (layout, ids, "isReverbSpillOverOn", false);
    addFloat (layout, ids, "reverbLevel", 0.0f, 1.0f, 0.25f);
}
