#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ZeLookAndFeel.h"
#include "standalone/ZeAudioDeviceSelectorComponent.h"

#include <memory>

// The editor's "AUDIO SETTINGS" page: the program's device page for the standalone window's device
// manager. Only the standalone program shows it; in the plug-ins it stays hidden and empty.
//
// Message thread only.
class IOSettingsComponent : public juce::Component
{
public:
    IOSettingsComponent();
    ~IOSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Builds a fresh device page for the standalone window's device manager and shows the page.
    // Does nothing outside the standalone program or without its window.
    void showAudioSettings();

    ZeAudioDeviceSelectorComponent* getDeviceSelector() const noexcept { return deviceSelector.get(); }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

private:
    ZeLookAndFeel lookAndFeel;
    std::unique_ptr<ZeAudioDeviceSelectorComponent> deviceSelector;
    juce::Rectangle<float> deviceArea;
    juce::Label caption { "AUDIO SETTINGS", "AUDIO SETTINGS" };
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOSettingsComponent)
};
