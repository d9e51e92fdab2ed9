#include "editor/DynControlComponent.h"

#include "processor/ZeConstants.h"

DynControlComponent::DynControlComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void DynControlComponent::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
    g.setColour (textColour);
    g.setFont ((float) getHeight() * 0.08f);
    g.drawFittedText ("DYNAMIC CONTROL", getLocalBounds(), juce::Justification::centred, 1);
}
