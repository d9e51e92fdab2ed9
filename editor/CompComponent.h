#pragma once

#include "editor/ZeEffectPanel.h"

// The compressor panel: one knob, the compression amount.
class CompComponent : public ZeEffectPanel
{
public:
    explicit CompComponent (ZePluginAudioProcessor& processor);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompComponent)
};
