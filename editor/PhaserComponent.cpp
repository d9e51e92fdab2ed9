/*
 * Builds the phaser's modulation panel with its title, colour and "Phaser".
 */
#include "editor/PhaserComponent.h"

PhaserComponent::PhaserComponent (ZePluginAudioProcessor& p)
    : ZeModulationPanel (p, "PHASER", juce::Colour (0xffe17414), "Phaser")
{
}
