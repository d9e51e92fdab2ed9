#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageAction.h"

void ZePluginAudioProcessor::performStageAction (int index)
{
    if (index < 0 || index >= StageAction::count)
        return;
}
