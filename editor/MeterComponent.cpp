/*
 * Draws one level meter as a bar whose width follows the level in dB between -60 and 0. Input
 * meters draw green over blue, and the green grows more opaque as the level rises. A level clamped
 * to 0 dB latches a clip box until the meter is clicked.
 */
#include "editor/MeterComponent.h"

#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

#include <cmath>

MeterComponent::MeterComponent (ZePluginAudioProcessor& p, int index, bool isInput)
    : audioProcessor (p), meterIndex (index), isInputMeter (isInput)
{
    setOpaque (true);
}

void MeterComponent::mouseDown (const juce::MouseEvent&)
{
    clipLatched = false;
}

// Zero, negative and NaN levels all read -60 dB. A level of 0.1 gives -20 dB, and 2.0 (+6 dB)
// clamps to 0.
float MeterComponent::toMeterDb (float level) noexcept
{
    if (! (level > 0.0f))
        return -60.0f;

    const auto x = juce::jmax (20.0f * std::log10 (level), -100.0f);
    return x < -60.0f ? -60.0f : juce::jmin (x, 0.0f);
}

int MeterComponent::barWidth (float meterDb, int width) noexcept
{
    // In double: in float, -20 dB on a 210 px meter lands a hair under 140 and loses a pixel.
    return (int) ((1.0 - std::abs ((double) meterDb / -60.0)) * (double) width);
}

// The green alpha is 0.9 × (dB + 60) / 50. At -60 dB that is 0, at -35 dB it is 115, and at -10 dB
// it is 230; above -10 dB it jumps to 255.
juce::uint8 MeterComponent::inputGreenAlpha (float meterDb) noexcept
{
    if (meterDb > -10.0f)
        return 255;

    const auto a = 0.9f * (meterDb + 60.0f) / 50.0f;
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (a * 255.0f);
}

void MeterComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (backgroundColour);

    // No level to show: the bottom bar says why across the pair.
    if (audioProcessor.isAudioDeviceOffline())
        return;

    const auto db = toMeterDb (audioProcessor.meterLevels[(size_t) meterIndex].load (std::memory_order_relaxed));
    const juce::Rectangle<int> bar (0, 0, barWidth (db, w), h);

    if (isInputMeter)
    {
        g.setColour (blueColour);
        g.fillRect (bar);
        g.setColour (greenColour.withAlpha (inputGreenAlpha (db)));
        g.fillRect (bar);
    }
    else
    {
        g.setColour (greenColour);
        g.fillRect (bar);
    }

    // Only a level of 1.0 or more reaches exactly 0 dB after clamping.
    if (db == 0.0f)
        clipLatched = true;

    if (clipLatched)
    {
        // The clip box is 3.4% of the width, for example 7 px on a 210 px meter.
        const int c = (int) (0.034f * (float) w);
        g.setColour (accentColour);
        g.fillRect (w - c, 0, c, h);
    }
}
