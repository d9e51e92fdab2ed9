#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The stage-mode overlay (stand-in until the overlay itself is built): a panel that a click hides.
class StageModeComponent : public juce::Component
{
public:
    explicit StageModeComponent (ZePluginAudioProcessor& processor);

    // Rebuilds the slot preset lists from the preset folders.
    void refreshPresetLists();
    // Brings the scene and slot names and selections up to date.
    void stageModeChanged();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override { setVisible (false); }

private:
    ZePluginAudioProcessor& audioProcessor;
};
