#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

#include "editor/ZeLookAndFeel.h"

class ZePluginAudioProcessor;

// The delay panel: level, feedback, note division and tempo knobs (the last two show their value
// in the label under them; the tempo label takes typed tempos), the digital/analog and mono/stereo
// toggles, the spill-over toggle and, in the plug-ins only, a Sync toggle with a once-a-second
// timer that locks the tempo knob while the processor follows the host's tempo (it does so with
// or without this panel). The standalone program has no host tempo, so it has neither.
class DelayComponent : public juce::Component,
                       public juce::Button::Listener,
                       public juce::Slider::Listener,
                       public juce::Timer
{
public:
    explicit DelayComponent (ZePluginAudioProcessor& processor);
    ~DelayComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    void timerCallback() override;

    // The leading decimal integer of a typed tempo: leading white space, an optional sign, then
    // digits up to the first other character; 0 when there are none. Saturates instead of
    // overflowing, so a long run of digits reads as out of range.
    static int parseTempo (const juce::String& text);

    static const std::array<juce::String, 15>& getDivisionNames();

    juce::Label& getLabel (int index) { return *labels[(size_t) index]; }
    juce::Label& getDivisionLabel() { return divisionLabel; }
    juce::Label& getBpmLabel() { return bpmLabel; }
    // Level, feedback, division, tempo.
    juce::Slider& getKnob (int index) { return *knobs[(size_t) index]; }
    juce::ToggleButton& getPowerButton() { return powerButton; }
    juce::ToggleButton& getDigitalAnalogButton() { return digitalAnalogButton; }
    juce::ToggleButton& getMonoStereoButton() { return monoStereoButton; }
    juce::ToggleButton& getSyncButton() { return syncButton; }
    juce::ToggleButton& getSpillOverButton() { return spillOverButton; }
    juce::Rectangle<float> getToggleBar() const { return toggleBar; }

private:
    void tempoTextChanged();

    ZePluginAudioProcessor& audioProcessor;
    ZeLookAndFeel lookAndFeel;
    const juce::Colour hueColour { 0xffc287e8 };

    juce::Label titleLabel, levelLabel, feedbackLabel, divisionLabel, bpmLabel;
    std::array<juce::Label*, 5> labels;

    juce::ToggleButton powerButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

    juce::Rectangle<float> toggleBar;
    juce::ToggleButton digitalAnalogButton, monoStereoButton;
    std::array<juce::ToggleButton*, 2> toggles;
    const std::array<juce::String, 2> toggleTooltips { "Digital/Analog", "Mono/Stereo" };
    std::array<juce::String, 4> toggleGlyphs;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> digitalAnalogAttachment, monoStereoAttachment;

    juce::Slider levelSlider, feedbackSlider, divisionSlider, tempoSlider;
    std::array<juce::Slider*, 4> knobs;
    std::array<juce::String, 4> knobGlyphs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> sliderAttachments;

    juce::ToggleButton syncButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;
    juce::ToggleButton spillOverButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> spillOverAttachment;

    std::atomic<float>* rawIsOn = nullptr;
    std::atomic<float>* rawIsDigitalAnalog = nullptr;
    std::atomic<float>* rawIsMonoStereo = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayComponent)
};
