#include "editor/ChorusComponent.h"

#include "processor/ZeConstants.h"

ChorusComponent::ChorusComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void ChorusComponent::paint (juce::Graphics& g)
{
    g.setColour (chorusColour);
    g.setFont ((float) getHeight() * 0.12f);
    g.drawFittedText ("CHORUS", getLocalBounds(), juce::Justification::centred, 1);
}
