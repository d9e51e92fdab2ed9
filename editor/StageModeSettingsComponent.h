#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The stage-mode remote-control settings overlay (stand-in until the overlay itself is built): a panel that a click hides.
class StageModeSettingsComponent : public juce::Component
{
public:
    explicit StageModeSettingsComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override { setVisible (false); }

private:
    ZePluginAudioProcessor& audioProcessor;
};
