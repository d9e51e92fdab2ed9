#include "editor/ReverbComponent.h"

#include "processor/ZeConstants.h"

ReverbComponent::ReverbComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void ReverbComponent::paint (juce::Graphics& g)
{
    g.setColour (reverbColour);
    g.setFont ((float) getHeight() * 0.12f);
    g.drawFittedText ("REVERB", getLocalBounds(), juce::Justification::centred, 1);
}
