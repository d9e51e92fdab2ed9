#pragma once

#include "editor/ZeModulationPanel.h"

// The chorus panel: level, rate, depth and the placement mode.
class ChorusComponent : public ZeModulationPanel
{
public:
    explicit ChorusComponent (ZePluginAudioProcessor& processor);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusComponent)
};
