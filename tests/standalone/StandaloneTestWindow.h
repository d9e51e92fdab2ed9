#pragma once

// A standalone window as the program makes it, with settings in a temporary file that open no
// audio device, for as long as the rig lives. Needs a display.

#include "standalone/StandaloneFilterWindow.h"
#include "support/ProcessorHarness.h"

#include <memory>

namespace standalone_test
{
struct WindowRig
{
    explicit WindowRig (bool muted = true, juce::Point<int> storedPosition = { -100, -100 })
        : previousWrapper (juce::PluginHostType::jucePlugInClientCurrentWrapperType),
          settingsFile (juce::File::createTempFile (".settings"))
    {
        settings = std::make_unique<juce::PropertiesFile> (settingsFile.getFile(), juce::PropertiesFile::Options());
        // A device set-up that names no device: the holder opens none.
        juce::XmlElement noDevice ("DEVICESETUP");
        noDevice.setAttribute ("deviceType", "ALSA");
        settings->setValue ("audioSetup", &noDevice);
        settings->setValue ("shouldMuteInput", muted);
        if (storedPosition != juce::Point<int> (-100, -100))
        {
            settings->setValue ("windowX", storedPosition.x);
            settings->setValue ("windowY", storedPosition.y);
        }

        window = std::make_unique<juce::StandaloneFilterWindow> ("VARDO", juce::Colours::black, settings.get(), false);
    }

    ~WindowRig()
    {
        window.reset();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapper;
    }

    juce::StandaloneFilterWindow::MainContentComponent& content() { return *window->getMainContent(); }

    harness::ScopedStandalone standalone;
    juce::AudioProcessor::WrapperType previousWrapper;
    juce::TemporaryFile settingsFile;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace standalone_test
