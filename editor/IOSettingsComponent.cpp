#include "editor/IOSettingsComponent.h"

#include "processor/ZeConstants.h"

IOSettingsComponent::IOSettingsComponent() = default;

void IOSettingsComponent::showAudioSettings() {}

void IOSettingsComponent::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
    g.setColour (textColour);
    g.setFont ((float) getHeight() * 0.08f);
    g.drawFittedText ("AUDIO SETTINGS", getLocalBounds(), juce::Justification::centred, 1);
}
