#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

#include "editor/ZeLookAndFeel.h"

class ZePluginAudioProcessor;

// The dynamic-control overlay: the master switch, the balance and smoothing of the playing-style
// analysis, and one row per target with its switch and its rhythm and lead values, in a scrolling
// list. Every control is attached to its parameter; the panel keeps no state beyond its layout.
class DynControlComponent : public juce::Component
{
public:
    static constexpr int numRows = 10;

    explicit DynControlComponent (ZePluginAudioProcessor& processor);
    ~DynControlComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The texts of the value bubbles.
    static juce::String balanceText (double value);
    static juce::String smoothText (double value);

    static const std::array<double, numRows> dynRowMin;
    static const std::array<double, numRows> dynRowMax;
    static const std::array<double, numRows> dynRowInterval;
    static const std::array<bool, numRows> dynRowIsDecibel;

    float getCornerSize() const { return cornerSize; }
    juce::Label& getHeaderLabel (int index) { return headerLabels[(size_t) index]; }
    juce::TextButton& getCloseButton() { return closeButton; }
    juce::Viewport& getViewport() { return rowViewport; }
    juce::Component& getRowArea() { return rowArea; }
    juce::Label& getRowLabel (int n) { return rowLabels[(size_t) n]; }
    juce::Slider& getRhythmSlider (int n) { return rhythmSliders[(size_t) n]; }
    juce::Slider& getLeadSlider (int n) { return leadSliders[(size_t) n]; }
    juce::ToggleButton& getRowToggle (int n) { return rowToggles[(size_t) n]; }
    juce::ToggleButton& getPowerToggle() { return powerToggle; }
    juce::Slider& getBalanceSlider() { return balanceSlider; }
    juce::Slider& getSmoothSlider() { return smoothSlider; }
    ZeLookAndFeel& getPanelLookAndFeel() { return lookAndFeel; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    ZePluginAudioProcessor& processor;
    ZeLookAndFeel lookAndFeel;
    float cornerSize = 10.0f;

    // BALANCE, RHYTM / BASS, LEAD / TREBLE, SMOOTH, PARAM.
    std::array<juce::Label, 5> headerLabels;
    juce::TextButton closeButton;
    juce::Viewport rowViewport;
    juce::Component rowArea;

    std::array<juce::Label, numRows> rowLabels;
    std::array<juce::Slider, numRows> rhythmSliders;
    std::array<juce::Slider, numRows> leadSliders;
    std::array<juce::ToggleButton, numRows> rowToggles;
    std::array<std::unique_ptr<SliderAttachment>, numRows> rhythmAttachments;
    std::array<std::unique_ptr<SliderAttachment>, numRows> leadAttachments;
    std::array<std::unique_ptr<ButtonAttachment>, numRows> toggleAttachments;

    juce::ToggleButton powerToggle;
    std::unique_ptr<ButtonAttachment> powerAttachment;
    juce::Slider balanceSlider;
    std::unique_ptr<SliderAttachment> balanceAttachment;
    juce::Slider smoothSlider;
    std::unique_ptr<SliderAttachment> smoothAttachment;

    std::atomic<float>* rawIsOn = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynControlComponent)
};
