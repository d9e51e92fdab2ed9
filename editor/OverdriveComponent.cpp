#include "editor/OverdriveComponent.h"

#include "processor/ZeConstants.h"

OverdriveComponent::OverdriveComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void OverdriveComponent::paint (juce::Graphics& g)
{
    g.setColour (overdriveColour);
    g.setFont ((float) getHeight() * 0.12f);
    g.drawFittedText ("OVERDRIVE", getLocalBounds(), juce::Justification::centred, 1);
}
