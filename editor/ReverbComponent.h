#pragma once

#include "editor/ZeEffectPanel.h"

// The reverb panel: the level knob and the spill-over toggle in the bottom-right corner.
class ReverbComponent : public ZeEffectPanel
{
public:
    explicit ReverbComponent (ZePluginAudioProcessor& processor);
    ~ReverbComponent() override;

    void resized() override;

    juce::ToggleButton& getSpillOverButton() { return spillOverButton; }

private:
    juce::ToggleButton spillOverButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> spillOverAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbComponent)
};
