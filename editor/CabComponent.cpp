#include "editor/CabComponent.h"

#include "processor/ZeConstants.h"

CabComponent::CabComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void CabComponent::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont ((float) getHeight() * 0.12f);
    g.drawFittedText ("CAB", getLocalBounds(), juce::Justification::centred, 1);
}
