#include "editor/DelayComponent.h"

#include "processor/ZeConstants.h"

DelayComponent::DelayComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void DelayComponent::paint (juce::Graphics& g)
{
    g.setColour (delayColour);
    g.setFont ((float) getHeight() * 0.12f);
    g.drawFittedText ("DELAY", getLocalBounds(), juce::Justification::centred, 1);
}
