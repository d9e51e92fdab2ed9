#pragma once

#include <array>

#include "editor/ZeEffectPanel.h"

// The frame of the chorus and phaser panels: level, rate and depth knobs, plus a button in the
// top-left corner that cycles the placement mode (Mono-Pre, Mono-Post, Stereo-Post). The mode's
// slider holds the parameter through its attachment but is never shown.
class ZeModulationPanel : public ZeEffectPanel
{
public:
    ZeModulationPanel (ZePluginAudioProcessor& processor, const juce::String& title, juce::Colour hue,
                       const juce::String& prefix);
    ~ZeModulationPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& getModeButton() { return modeButton; }
    juce::Slider& getModeSlider() { return getKnob (3); }

    // Steps the mode 0, 1, 2, 0; the parameter follows asynchronously through the attachment.
    void cycleMode();

private:
    void showMode (int mode);

    juce::TextButton modeButton;
    const std::array<juce::String, 3> modeTooltips { "Mono-Pre", "Mono-Post", "Stereo-Post" };
    std::array<juce::String, 3> modeGlyphs;
    std::atomic<float>* rawMode = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeModulationPanel)
};
