#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "standalone/StandaloneFilterWindow.h"

namespace juce
{
// The standalone program VARDO: its settings file and its one window.
//
// Settings: VARDO.settings in ~/.config/VARDO (JUCE's XML properties), written 3 s after a change
// and at the end; the holder and the window keep the device set-up, the input mute, the
// processor's state and the window position there.
class CustomStandaloneFilterApp : public JUCEApplication
{
public:
    CustomStandaloneFilterApp();
    ~CustomStandaloneFilterApp() override;

    const String getApplicationName() override { return appName; }
    const String getApplicationVersion() override { return "1.3.4"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const String&) override {}

    // Saves the processor's state, closes any dialog, menu or file chooser that is open and ends
    // the program once none is left (trying again every 100 ms).
    void systemRequestedQuit() override;

    virtual StandaloneFilterWindow* createWindow();

    // The settings options the program uses; the folder is relative to the home folder.
    static PropertiesFile::Options makeSettingsOptions (const String& applicationName);

protected:
    ApplicationProperties appProperties;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    String appName;

private:
    void installInterruptHandler();
    void removeInterruptHandler();

    // Ctrl-C (SIGINT), SIGTERM and SIGHUP write one byte here; the message thread reads it and
    // quits normally, so the processor's state and the device set-up are saved as on a close.
    int interruptPipe[2] = { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomStandaloneFilterApp)
};
} // namespace juce
