#include "editor/CompComponent.h"

#include "processor/ZeConstants.h"

CompComponent::CompComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void CompComponent::paint (juce::Graphics& g)
{
    g.setColour (blueColour);
    g.setFont ((float) getHeight() * 0.12f);
    g.drawFittedText ("COMP", getLocalBounds(), juce::Justification::centred, 1);
}
