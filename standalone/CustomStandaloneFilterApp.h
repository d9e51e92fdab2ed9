#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "standalone/StandaloneFilterWindow.h"
#include "standalone/ZeSettingsFile.h"

#include <memory>
#include <optional>

namespace juce
{
// The standalone program VARDO: its settings file and its one window.
//
// Settings: VARDO.settings in ~/.config/VARDO (JUCE's XML properties, ZeSettingsFile), written
// 3 s after a change and at the end; the holder and the window keep the device set-up, the input
// mute, the processor's state and the window position there. A settings file that cannot be read
// is set aside, and one that cannot be written is told once per run, in the editor's dialog.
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
    std::unique_ptr<ZeSettingsFile> settings;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    String appName;

private:
    // Hands a notice to the processor, which keeps it until the editor shows it.
    void tellPlayer (const ZePlayerNotices::Notice& notice);

    void installInterruptHandler();
    void removeInterruptHandler();

    // Ctrl-C (SIGINT), SIGTERM and SIGHUP write one byte here; the message thread reads it and
    // quits normally, so the processor's state and the device set-up are saved as on a close.
    int interruptPipe[2] = { -1, -1 };

    // Whether the settings file has been read, and what the player is to hear about that.
    bool settingsOpened = false;
    std::optional<ZePlayerNotices::Notice> settingsNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomStandaloneFilterApp)
};
} // namespace juce
