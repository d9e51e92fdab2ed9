#pragma once

#include "editor/ZeModulationPanel.h"

// The phaser panel: level, rate, depth and the placement mode.
class PhaserComponent : public ZeModulationPanel
{
public:
    explicit PhaserComponent (ZePluginAudioProcessor& processor);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserComponent)
};
