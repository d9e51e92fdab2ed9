/*
 * Builds the reverb panel from the shared effect panel with one LEVEL knob, then adds a spill-over
 * toggle. The toggle is tied to the "isReverbSpillOverOn" parameter and kept in the bottom-right
 * corner.
 */
#include "editor/ReverbComponent.h"

#include "editor/ZePanelHelpers.h"

#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

ReverbComponent::ReverbComponent (ZePluginAudioProcessor& p)
    : ZeEffectPanel (p, "REVERB", juce::Colour (0xff77aca2), "isReverbOn",
                     { { "LEVEL", "reverbLevel", ZeGlyph::volume_alt, 0.0, 1.0, 0.001, ValueText::roundedPercent } }),
      spillOverButton (ZeGlyph::spillover)
{
    ZePanel::setUpSpillOverButton (spillOverButton, lookAndFeel, this, textColour, backgroundColour);
    addAndMakeVisible (spillOverButton);
    // The attachment takes the parameter's current value and keeps the toggle and the parameter in
    // step from then on.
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
    // The toggle is a square a quarter of the panel's height. A 200 px panel gets a 50 px square
    // at (w - 50, 150).
    const int t = (int) (0.25f * (float) getHeight());
    spillOverButton.setBounds (getWidth() - t, getHeight() - t, t, t);
}
