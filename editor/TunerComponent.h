#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The tuner panel (stand-in until the panel itself is built): shows its name in its colour.
class TunerComponent : public juce::Component
{
public:
    explicit TunerComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
