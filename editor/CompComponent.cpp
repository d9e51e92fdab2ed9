/*
 * Builds the compressor panel: an effect panel whose single knob drives compCompression.
 */
#include "editor/CompComponent.h"

#include "processor/ZeConstants.h"

// The knob runs from 0 to 1 in steps of 0.01.
CompComponent::CompComponent (ZePluginAudioProcessor& p)
    : ZeEffectPanel (p, "COMPRESSOR", juce::Colour (0xff228cdb), "isCompOn",
                     { { "COMPRESSION", "compCompression", ZeGlyph::comp, 0.0, 1.0, 0.01, ValueText::truncatedPercent } })
{
}
