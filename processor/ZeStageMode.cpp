#include "processor/ZePluginAudioProcessor.h"

void ZePluginAudioProcessor::loadStageModeFile()
{
}
