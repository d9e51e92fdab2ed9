#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The overdrive panel (stand-in until the panel itself is built): shows its name in its colour.
class OverdriveComponent : public juce::Component
{
public:
    explicit OverdriveComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
