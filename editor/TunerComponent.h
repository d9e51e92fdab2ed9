#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

#include "editor/TunerSphereComponent.h"
#include "editor/ZeLookAndFeel.h"

class ZePluginAudioProcessor;

// The tuner page: polls the detected pitch every 41 ms while visible and shows the nearest note of
// the equal-tempered scale relative to the reference pitch, with its deviation in cents. Also holds
// the tuner's mute toggle and the buttons that lower and raise the reference pitch by 1 Hz.
class TunerComponent : public juce::Component,
                       public juce::Timer,
                       public juce::Button::Listener
{
public:
    struct Reading
    {
        int semitone = 0;     // 0 (A) to 11 (G sharp)
        float cents = 0.0f;
        juce::String centsText;
    };

    explicit TunerComponent (ZePluginAudioProcessor& processor);
    ~TunerComponent() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    void updateDisplay();
    // Shows the note and deviation of a frequency in Hz; below 20 Hz clears the display.
    void showFrequency (double frequency);
    void updateReferenceLabel();

    // The nearest note to `frequency` for the reference pitch and the deviation from it; only for
    // frequencies of 20 Hz and above.
    static Reading readingFor (double frequency, double reference);

    static const std::array<juce::String, 12>& getNoteNames();
    static const std::array<bool, 12>& getNoteIsSharp();

    TunerSphereComponent& getSphere() { return sphere; }
    juce::Label& getCentsLabel() { return centsLabel; }
    juce::Label& getReferenceLabel() { return referenceLabel; }
    juce::Label& getTitleLabel() { return titleLabel; }
    juce::Label& getMinusLabel() { return minusLabel; }
    juce::Label& getPlusLabel() { return plusLabel; }
    juce::TextButton& getLowerPitchButton() { return lowerPitchButton; }
    juce::TextButton& getHigherPitchButton() { return higherPitchButton; }
    juce::ToggleButton& getMuteButton() { return muteButton; }
    juce::Slider& getReferenceSlider() { return referenceSlider; }
    juce::Rectangle<float> getScaleBounds() const { return { scaleX, scaleY, scaleWidth, scaleThickness }; }
    juce::Rectangle<float> getCentreCircle() const { return centreCircle; }

private:
    ZePluginAudioProcessor& processor;
    ZeLookAndFeel lookAndFeel;
    const juce::Colour tunerColour;

    juce::Label titleLabel, centsLabel, minusLabel, plusLabel, referenceLabel;

    juce::ToggleButton muteButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachment;
    juce::TextButton lowerPitchButton, higherPitchButton;
    juce::Slider referenceSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> referenceAttachment;

    TunerSphereComponent sphere;

    float scaleX = 0.0f, scaleY = 0.0f, scaleWidth = 0.0f, scaleThickness = 0.0f;
    juce::Rectangle<float> centreCircle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerComponent)
};
