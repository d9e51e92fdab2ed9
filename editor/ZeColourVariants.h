#pragma once

#include <juce_graphics/juce_graphics.h>

// The colour variants the editor derives from the palette. Each channel is computed in float and
// truncated, alpha kept, so the results match the palette's own derived values to the last bit
// (textColour pressed is 0xffdfdfdf, backgroundColour brightened is 0xff2c2c2c).
namespace ZeColourVariants
{
// Red, green and blue times factor, truncated.
inline juce::Colour scaled (juce::Colour c, float factor)
{
    const auto channel = [factor] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * factor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// Darkened by 0.05: the text colour of a pressed text or icon button.
inline juce::Colour pressed (juce::Colour c) { return scaled (c, 0.952381f); }

// Brightened by 0.1: each channel c becomes 255 - (255 - c) x 0.9090909, truncated. Pop-up
// highlights.
inline juce::Colour brightened (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (float) (255 - v) * 0.9090909f); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace ZeColourVariants
