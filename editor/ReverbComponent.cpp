#include "editor/ReverbComponent.h"

#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

ReverbComponent::ReverbComponent (ZePluginAudioProcessor& p)
    : ZeEffectPanel (p, "REVERB", juce::Colour (0xff77aca2), "isReverbOn",
                     { { "LEVEL", "reverbLevel", ZeGlyph::volume_alt, 0.0, 1.0, 0.001, ValueText::roundedPercent } }),
      spillOverButton (ZeGlyph::spillover)
{
    spillOverButton.setLookAndFeel (&lookAndFeel);
    spillOverButton.setWantsKeyboardFocus (false);
    spillOverButton.addListener (this);
    spillOverButton.setComponentID ("s_icn");
    spillOverButton.setTooltip ("Spillover");
    spillOverButton.setColour (juce::ToggleButton::tickColourId, textColour);
    spillOverButton.setColour (juce::ToggleButton::tickDisabledColourId, backgroundColour);
    addAndMakeVisible (spillOverButton);
    spillOverAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.apvts, "isReverbSpillOverOn", spillOverButton);
}

ReverbComponent::~ReverbComponent()
{
    spillOverButton.setLookAndFeel (nullptr);
}

void ReverbComponent::resized()
{
    ZeEffectPanel::resized();
    const int t = (int) (0.25f * (float) getHeight());
    spillOverButton.setBounds (getWidth() - t, getHeight() - t, t, t);
}
