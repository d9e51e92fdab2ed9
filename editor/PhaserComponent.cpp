#include "editor/PhaserComponent.h"

#include "processor/ZeConstants.h"

PhaserComponent::PhaserComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void PhaserComponent::paint (juce::Graphics& g)
{
    g.setColour (phaserColour);
    g.setFont ((float) getHeight() * 0.12f);
    g.drawFittedText ("PHASER", getLocalBounds(), juce::Justification::centred, 1);
}
