#include "standalone/CustomStandaloneFilterApp.h"

#include "processor/ZePluginAudioProcessor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace juce
{
namespace
{
// Write end of the interrupt pipe, read by the signal handler only.
volatile std::sig_atomic_t interruptWriteFd = -1;

// What asks a program to end: Ctrl-C (SIGINT), a closed terminal (SIGHUP), and a desktop logout,
// `kill` or a service manager (SIGTERM). Each ends the program like a close, state saved.
constexpr int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

extern "C" void onInterruptSignal (int)
{
    const int savedErrno = errno;
    const int fd = interruptWriteFd;
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

PropertiesFile::Options CustomStandaloneFilterApp::makeSettingsOptions (const String& applicationName)
{
    PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    // On Linux the settings go to the user's configuration folder (XDG_CONFIG_HOME, normally
    // ~/.config) in a folder named after the program. Linux has no all-users application-data
    // folder of the same kind (JUCE's would be this same file again), so the program reads only
    // the user's file and takes no all-users fallback.
    options.folderName = File::getSpecialLocation (File::userApplicationDataDirectory)
                             .getChildFile (applicationName)
                             .getFullPathName();
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

CustomStandaloneFilterApp::CustomStandaloneFilterApp()
{
    appName = "VARDO";
    settings = std::make_unique<ZeSettingsFile> (makeSettingsOptions (appName));
    settings->onWriteFailed = [this] (const ZePlayerNotices::Notice& notice) { tellPlayer (notice); };
}

CustomStandaloneFilterApp::~CustomStandaloneFilterApp()
{
    mainWindow.reset();
    settings.reset();
    removeInterruptHandler();
}

StandaloneFilterWindow* CustomStandaloneFilterApp::createWindow()
{
    // Read before the holder asks for the device set-up, checked before anything parses it.
    if (! std::exchange (settingsOpened, true))
        settingsNotice = settings->open();

    // The processor's main buses decide the channels: one input and two outputs.
    return new StandaloneFilterWindow (getApplicationName(),
                                       LookAndFeel::getDefaultLookAndFeel().findColour (ResizableWindow::backgroundColourId),
                                       settings.get(), false, {}, nullptr, {}, false);
}

void CustomStandaloneFilterApp::initialise (const String&)
{
    installInterruptHandler();

    mainWindow.reset();
    mainWindow.reset (createWindow());

    if (settingsNotice.has_value())
        tellPlayer (*std::exchange (settingsNotice, std::nullopt));

    mainWindow->setVisible (true);
}

void CustomStandaloneFilterApp::shutdown()
{
    mainWindow.reset();
    settings->saveIfNeeded();
    removeInterruptHandler();
}

void CustomStandaloneFilterApp::tellPlayer (const ZePlayerNotices::Notice& notice)
{
    // After the window has gone (the last save at the end) there is no one left to tell.
    if (mainWindow != nullptr)
        if (auto* processor = dynamic_cast<ZePluginAudioProcessor*> (mainWindow->getAudioProcessor()))
            processor->tellPlayer (notice.heading, notice.detail);
}

void CustomStandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    auto& modalManager = *ModalComponentManager::getInstance();
    const int numModal = modalManager.getNumModalComponents();

    if (numModal == 0)
    {
        quit();
        return;
    }

    // Index 0 is the most recent; each is dismissed from the oldest on. Dismissing one may delete
    // others, hence the safe pointers.
    Array<Component::SafePointer<Component>> modal;
    for (int i = numModal; --i >= 0;)
        modal.add (modalManager.getModalComponent (i));

    for (auto& component : modal)
        if (component != nullptr)
            component->exitModalState (0);

    Timer::callAfterDelay (100, []
    {
        if (auto* app = JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
}

void CustomStandaloneFilterApp::installInterruptHandler()
{
    if (interruptPipe[0] >= 0)
        return;

    if (::pipe (interruptPipe) != 0)
    {
        interruptPipe[0] = interruptPipe[1] = -1;
        return;
    }

    for (const int fd : interruptPipe)
    {
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
    }

    LinuxEventLoop::registerFdCallback (interruptPipe[0], [this] (int fd)
    {
        char bytes[16];
        while (::read (fd, bytes, sizeof (bytes)) > 0) {}
        systemRequestedQuit();
    });

    interruptWriteFd = interruptPipe[1];

    // Replaces JUCE's own handler for SIGINT, and the default action of the others, which end the
    // program without saving anything.
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : quitSignals)
        ::sigaction (number, &action, nullptr);
}

void CustomStandaloneFilterApp::removeInterruptHandler()
{
    if (interruptPipe[0] < 0)
        return;

    // A second signal while the program is closing ends it at once.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    for (const int number : quitSignals)
        ::sigaction (number, &action, nullptr);
    interruptWriteFd = -1;

    LinuxEventLoop::unregisterFdCallback (interruptPipe[0]);
    ::close (interruptPipe[0]);
    ::close (interruptPipe[1]);
    interruptPipe[0] = interruptPipe[1] = -1;
}
} // namespace juce

// The program's entry point asks for the application object here.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new juce::CustomStandaloneFilterApp();
}
