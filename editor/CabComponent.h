#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The cabinet panel (stand-in until the panel itself is built): shows its name in its colour.
class CabComponent : public juce::Component
{
public:
    explicit CabComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
