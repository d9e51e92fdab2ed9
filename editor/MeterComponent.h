#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZePluginAudioProcessor;

// One horizontal level meter over -60 to 0 dB, reading one of the processor's four meter levels
// (0 and 1 the input, 2 and 3 the output's left and right). A level of 0 dB or more latches a clip
// box at the right end until the meter is clicked.
//
// Message thread only; the level is a single atomic float the audio thread writes.
class MeterComponent : public juce::Component
{
public:
    MeterComponent (ZePluginAudioProcessor& processor, int meterIndex, bool isInputMeter);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    // The level in dB as the meter shows it: -60 for silence and below, 0 at most.
    static float toMeterDb (float level) noexcept;
    // The bar's width for that level in a meter `width` pixels wide.
    static int barWidth (float meterDb, int width) noexcept;
    // The alpha of the green drawn over an input meter's blue bar.
    static juce::uint8 inputGreenAlpha (float meterDb) noexcept;

    bool isClipLatched() const noexcept { return clipLatched; }

private:
    ZePluginAudioProcessor& audioProcessor;
    int meterIndex;
    bool clipLatched = false;
    bool isInputMeter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
