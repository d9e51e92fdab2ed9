#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The audio-settings overlay (stand-in until the overlay itself is built): a panel that a click hides.
class IOSettingsComponent : public juce::Component
{
public:
    IOSettingsComponent();

    // Shows the device page (standalone program only).
    void showAudioSettings();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override { setVisible (false); }
};
