#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

#include "editor/ZeLookAndFeel.h"

class ZePluginAudioProcessor;

// The amplifier section: two channels side by side, each with gain and volume knobs and three
// tone sliders, a power toggle and a channel toggle. It shows the active channel only by colour,
// recoloured from the parameters on every paint; the editor paints the halves and discs behind it.
class AmpComponent : public juce::Component,
                     public juce::Button::Listener
{
public:
    explicit AmpComponent (ZePluginAudioProcessor& processor);
    ~AmpComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    // Index 0-5 channel 1 ("CH 1", "GAIN", "VOLUME", "TREBLE", "MIDDLE", "BASS"), 6-11 channel 2.
    juce::Label& getLabel (int index) { return *labels[(size_t) index]; }
    // gain_1, volume_1, gain_2, volume_2, treble_1, middle_1, bass_1, treble_2, middle_2, bass_2.
    juce::Slider& getSlider (int index) { return *sliders[(size_t) index]; }
    juce::ToggleButton& getPowerButton() { return powerButton; }
    juce::ToggleButton& getChannelButton() { return channelButton; }

private:
    ZePluginAudioProcessor& audioProcessor;
    ZeLookAndFeel lookAndFeel;
    juce::Font labelFont;
    const juce::Colour channel2Colour { 0xffe07a5f };
    const juce::Colour channel1Colour { 0xff72a276 };

    juce::Label ch1Label, gain1Label, volume1Label, treble1Label, middle1Label, bass1Label;
    juce::Label ch2Label, gain2Label, volume2Label, treble2Label, middle2Label, bass2Label;
    std::array<juce::Label*, 12> labels;

    juce::ToggleButton powerButton;
    juce::ToggleButton channelButton;
    juce::String ch1Glyph, ch2Glyph;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> channelAttachment;

    juce::Slider gain1Slider, volume1Slider, treble1Slider, middle1Slider, bass1Slider;
    juce::Slider gain2Slider, volume2Slider, treble2Slider, middle2Slider, bass2Slider;
    std::array<juce::Slider*, 10> sliders;
    std::array<juce::String, 4> knobGlyphs;
    std::array<juce::Slider::SliderStyle, 10> sliderStyles;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 10> sliderAttachments;

    // The tree's own atomics, read by paint.
    std::atomic<float>* rawIsAmpOn = nullptr;
    std::atomic<float>* rawChannel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpComponent)
};
