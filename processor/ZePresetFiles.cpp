#include "processor/ZePluginAudioProcessor.h"

void ZePluginAudioProcessor::setActivePresetFile (const juce::File& file, bool loadNow, bool clearSlot)
{
    activePresetFile = file;
    if (clearSlot)
        currentSlot.store (-1);
    if (loadNow)
        loadActivePreset();
}

void ZePluginAudioProcessor::loadActivePreset()
{
    // Belongs right after the parameter tree has been replaced from the file.
    hasLoadedState.store (true);
}

bool ZePluginAudioProcessor::savePresetFile (const juce::File&)
{
    return false;
}

bool ZePluginAudioProcessor::saveActivePreset()
{
    return savePresetFile (activePresetFile);
}

bool ZePluginAudioProcessor::isStateEqualToActivePreset()
{
    return true;
}
