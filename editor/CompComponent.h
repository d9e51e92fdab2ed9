#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The compressor panel (stand-in until the panel itself is built): shows its name in its colour.
class CompComponent : public juce::Component
{
public:
    explicit CompComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
