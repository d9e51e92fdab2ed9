#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// The dynamic-control overlay (stand-in until the overlay itself is built): a panel that a click hides.
class DynControlComponent : public juce::Component
{
public:
    explicit DynControlComponent (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override { setVisible (false); }

private:
    ZePluginAudioProcessor& audioProcessor;
};
