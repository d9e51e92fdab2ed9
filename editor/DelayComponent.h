#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The delay panel (stand-in until the panel itself is built): shows its name in its colour.
class DelayComponent : public juce::Component
{
public:
    explicit DelayComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
