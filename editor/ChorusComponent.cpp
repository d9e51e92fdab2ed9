/*
 * Builds the chorus panel from the shared modulation panel, with its title and colour.
 */
#include "editor/ChorusComponent.h"

ChorusComponent::ChorusComponent (ZePluginAudioProcessor& p)
    : ZeModulationPanel (p, "CHORUS", juce::Colour (0xff78b4ce), "Chorus")
{
}
