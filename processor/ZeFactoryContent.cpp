#include "processor/ZePluginAudioProcessor.h"

void ZePluginAudioProcessor::installFactoryContent()
{
    rootFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VARDO");
    irFolder = rootFolder.getChildFile ("IRs");
    presetFolder = rootFolder.getChildFile ("Presets");
    stageModeFile = presetFolder.getChildFile ("StageMode.json");
    defaultPresetFile = presetFolder.getChildFile ("Default.xml");
}
