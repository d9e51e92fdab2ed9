#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The phaser panel (stand-in until the panel itself is built): shows its name in its colour.
class PhaserComponent : public juce::Component
{
public:
    explicit PhaserComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
