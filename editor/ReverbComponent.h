#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The reverb panel (stand-in until the panel itself is built): shows its name in its colour.
class ReverbComponent : public juce::Component
{
public:
    explicit ReverbComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
