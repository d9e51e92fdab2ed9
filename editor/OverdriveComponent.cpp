#include "editor/OverdriveComponent.h"

#include "processor/ZeConstants.h"

OverdriveComponent::OverdriveComponent (ZePluginAudioProcessor& p)
    : ZeEffectPanel (p, "OVERDRIVE", juce::Colour (0xfffa9500), "isOverdriveOn",
                     { { "DRIVE", "odDrive", ZeGlyph::gain, 0.0, 1.0, 0.01, ValueText::truncatedPercent },
                       { "TONE", "odTone", ZeGlyph::treble, 0.0, 1.0, 0.01, ValueText::truncatedPercent },
                       { "LEVEL", "odLevel", ZeGlyph::volume, 0.0, 1.0, 0.01, ValueText::roundedPercent } })
{
    // The product has always drawn the LEVEL knob slightly left of its label's centre.
    lastKnobOffset = 1.05f;
}
