#include "editor/AmpComponent.h"

#include "processor/ZeConstants.h"

AmpComponent::AmpComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void AmpComponent::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont ((float) getHeight() * 0.12f);
    g.drawFittedText ("AMP", getLocalBounds(), juce::Justification::centred, 1);
}
