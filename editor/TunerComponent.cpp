#include "editor/TunerComponent.h"

#include "processor/ZeConstants.h"

TunerComponent::TunerComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void TunerComponent::paint (juce::Graphics& g)
{
    g.setColour (accentColour);
    g.setFont ((float) getHeight() * 0.12f);
    g.drawFittedText ("TUNER", getLocalBounds(), juce::Justification::centred, 1);
}
