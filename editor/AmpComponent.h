#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The amplifier panel (stand-in until the panel itself is built): shows its name in its colour.
class AmpComponent : public juce::Component
{
public:
    explicit AmpComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
