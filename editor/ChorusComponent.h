#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The chorus panel (stand-in until the panel itself is built): shows its name in its colour.
class ChorusComponent : public juce::Component
{
public:
    explicit ChorusComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
