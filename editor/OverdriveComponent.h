#pragma once

#include "editor/ZeEffectPanel.h"

// The overdrive panel: drive, tone and level.
class OverdriveComponent : public ZeEffectPanel
{
public:
    explicit OverdriveComponent (ZePluginAudioProcessor& processor);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverdriveComponent)
};
