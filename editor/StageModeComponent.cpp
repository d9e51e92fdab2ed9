#include "editor/StageModeComponent.h"

#include "processor/ZeConstants.h"

StageModeComponent::StageModeComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void StageModeComponent::refreshPresetLists() {}

void StageModeComponent::stageModeChanged() { repaint(); }

void StageModeComponent::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
    g.setColour (textColour);
    g.setFont ((float) getHeight() * 0.08f);
    g.drawFittedText ("STAGE MODE", getLocalBounds(), juce::Justification::centred, 1);
}
