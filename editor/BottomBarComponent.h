#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/MeterComponent.h"
#include "editor/ZeLookAndFeel.h"

class ZePluginAudioProcessor;

// The strip along the bottom of the editor: input and output gain knobs with their labels, the
// four level meters, the noise gate's threshold and switch, the low- and high-cut sliders and
// switches, the maker label (Ctrl+click saves a screenshot of the editor to the Desktop) and the
// version. The meters repaint every 41 ms. While the standalone program has no audio device
// playing, the meters show no level and say "NO AUDIO DEVICE" across each pair.
class BottomBarComponent : public juce::Component,
                           public juce::Timer,
                           public juce::Button::Listener
{
public:
    explicit BottomBarComponent (ZePluginAudioProcessor& processor);
    ~BottomBarComponent() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    // The screenshot button's click: with Ctrl held, writes the editor's picture to the Desktop
    // and returns the file written; otherwise (or when nothing could be written) an empty File.
    juce::File saveScreenshot();

    // The editor's picture at 2.5 times its size with transparent rounded corners; a null image
    // when this bar is not inside an editor.
    juce::Image makeScreenshot() const;

    // The editor lays its page buttons over the bar's top; the maker label then sits between
    // their bottom (in the bar's coordinates) and the version, never under them.
    void keepMakerLabelBelow (int y);

    juce::Slider& getGateSlider() noexcept { return gateSlider; }
    juce::Slider& getLowCutSlider() noexcept { return lowCutSlider; }
    juce::Slider& getHighCutSlider() noexcept { return highCutSlider; }
    juce::Slider& getInputGainSlider() noexcept { return inputGainSlider; }
    juce::Slider& getOutputGainSlider() noexcept { return outputGainSlider; }
    juce::ToggleButton& getGateButton() noexcept { return gateButton; }
    juce::ToggleButton& getLowCutButton() noexcept { return lowCutButton; }
    juce::ToggleButton& getHighCutButton() noexcept { return highCutButton; }
    MeterComponent& getMeter (int index) noexcept { return meters[(size_t) index]; }
    juce::Label& getMakerLabel() noexcept { return makerLabel; }
    juce::Label& getInputLabel() noexcept { return inputLabel; }
    juce::Label& getOutputLabel() noexcept { return outputLabel; }
    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    juce::TextButton& getScreenshotButton() noexcept { return screenshotButton; }
    bool isCtrlHeld() const noexcept { return ctrlHeld; }
    // What the meters say while no audio device plays.
    static constexpr const char* offlineText = "NO AUDIO DEVICE";

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    ZePluginAudioProcessor& audioProcessor;
    juce::Font labelFont;
    ZeLookAndFeel lookAndFeel;

    int makerLabelLimit = 0;
    juce::Label makerLabel { "ZELK", "ZELK" };
    juce::Label inputLabel { "INPUT", "INPUT" };
    juce::Label outputLabel { "OUTPUT", "OUTPUT" };
    juce::Label versionLabel { "1.3.4", "1.3.4" };
    std::array<juce::Label*, 4> labels { &makerLabel, &inputLabel, &outputLabel, &versionLabel };

    juce::ToggleButton gateButton, lowCutButton, highCutButton;
    std::array<juce::ToggleButton*, 3> switches { &lowCutButton, &highCutButton, &gateButton };
    std::array<juce::String, 3> switchTooltips { "Low Cut", "High Cut", "Noise Gate" };
    std::unique_ptr<ButtonAttachment> gateAttachment, lowCutAttachment, highCutAttachment;

    std::array<MeterComponent, 4> meters;
    std::array<MeterComponent*, 4> meterPointers { &meters[0], &meters[1], &meters[2], &meters[3] };

    juce::Slider gateSlider, lowCutSlider, highCutSlider, inputGainSlider, outputGainSlider;
    std::array<juce::Slider*, 5> sliders { &gateSlider, &lowCutSlider, &highCutSlider, &inputGainSlider,
                                           &outputGainSlider };
    std::array<juce::Slider::SliderStyle, 5> sliderStyles { juce::Slider::LinearHorizontal,
                                                            juce::Slider::LinearHorizontal,
                                                            juce::Slider::LinearHorizontal,
                                                            juce::Slider::RotaryVerticalDrag,
                                                            juce::Slider::RotaryVerticalDrag };
    std::array<std::unique_ptr<SliderAttachment>, 5> sliderAttachments;

    juce::TextButton screenshotButton;
    bool ctrlHeld = false;
    bool showingOffline = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBarComponent)
};
