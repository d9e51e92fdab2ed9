#include "editor/StageModeSettingsComponent.h"

#include "processor/ZeConstants.h"

StageModeSettingsComponent::StageModeSettingsComponent (ZePluginAudioProcessor& p) : audioProcessor (p) {}

void StageModeSettingsComponent::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
    g.setColour (textColour);
    g.setFont ((float) getHeight() * 0.08f);
    g.drawFittedText ("STAGE MODE SETTINGS", getLocalBounds(), juce::Justification::centred, 1);
}
