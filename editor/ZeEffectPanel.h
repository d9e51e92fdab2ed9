#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

#include "editor/ZeLookAndFeel.h"

class ZePluginAudioProcessor;

// The frame shared by the compressor, overdrive, reverb, chorus and phaser panels: a title, a
// power toggle and one or three rotary knobs with a name label under each. The panel shows whether
// its effect is on only by colour, recoloured from the power parameter on every paint; the editor
// fills the background behind it.
class ZeEffectPanel : public juce::Component,
                      public juce::Button::Listener
{
public:
    enum class ValueText
    {
        truncatedPercent,
        roundedPercent
    };

    struct Knob
    {
        juce::String label;       // empty: a knob without a label and without bounds
        juce::String parameterId;
        juce::String glyph;
        double minimum, maximum, step;
        ValueText text;
    };

    ZeEffectPanel (ZePluginAudioProcessor& processor, const juce::String& title, juce::Colour hue,
                   const juce::String& powerParameterId, const std::vector<Knob>& knobList);
    ~ZeEffectPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Every toggle of the panel repaints it, so the colours follow a click at once.
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    juce::Label& getTitleLabel() { return titleLabel; }
    // 0: the title, then the knob labels.
    juce::Label& getLabel (int index) { return *labels[(size_t) index]; }
    int getNumLabels() const { return (int) labels.size(); }
    juce::Slider& getKnob (int index) { return *knobs[(size_t) index]; }
    int getNumKnobs() const { return (int) knobs.size(); }
    juce::ToggleButton& getPowerButton() { return powerButton; }

protected:
    ZePluginAudioProcessor& audioProcessor;
    ZeLookAndFeel lookAndFeel;
    const juce::Colour hueColour;

    // The last labelled knob sits this many half knob widths left of its label's centre (the
    // overdrive's LEVEL knob is drawn slightly off centre).
    float lastKnobOffset = 1.0f;

    bool isEffectOn() const noexcept;

private:
    juce::Label titleLabel;
    std::vector<std::unique_ptr<juce::Label>> knobLabels;
    std::vector<juce::Label*> labels;

    juce::ToggleButton powerButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

    std::vector<std::unique_ptr<juce::Slider>> ownedKnobs;
    std::vector<juce::Slider*> knobs;
    std::vector<juce::String> knobGlyphs;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;

    std::atomic<float>* rawPower = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeEffectPanel)
};
