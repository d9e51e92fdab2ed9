#include "standalone/ZeAudioDeviceWatch.h"

#include <dlfcn.h>
#include <utility>

namespace
{
// The devices a stored set-up names: one for both directions ("audioDeviceName", types without
// separate inputs and outputs) or an input and an output, either of which may be empty.
struct NamedDevices
{
    juce::String input, output;
};

NamedDevices namedDevices (const juce::XmlElement& setUp)
{
    if (const auto both = setUp.getStringAttribute ("audioDeviceName"); both.isNotEmpty())
        return { both, both };
    return { setUp.getStringAttribute ("audioInputDeviceName"), setUp.getStringAttribute ("audioOutputDeviceName") };
}

bool namesADevice (const juce::XmlElement* setUp)
{
    if (setUp == nullptr || ! setUp->hasTagName ("DEVICESETUP"))
        return false;
    const auto named = namedDevices (*setUp);
    return named.input.isNotEmpty() || named.output.isNotEmpty();
}

// As the device manager compares names.
bool isListed (const juce::StringArray& names, const juce::String& name)
{
    for (const auto& listed : names)
        if (listed.trim().equalsIgnoreCase (name.trim()))
            return true;
    return false;
}

// libjack writes every connection that fails (no server running) to the standard error, five
// lines each time; the framework silences it only once it has opened a JACK device. Scanning for a
// server that is not there every second must not fill the terminal.
void quietenJack()
{
    // Message thread only, like the scans it comes before. The framework has loaded the library
    // by its first scan at start, if the system has it.
    static bool quiet = false;
    if (quiet)
        return;

    using SetFunction = void (*) (void (*) (const char*));
    if (auto* library = ::dlopen ("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD))
    {
        for (const char* name : { "jack_set_error_function", "jack_set_info_function" })
            if (auto set = reinterpret_cast<SetFunction> (::dlsym (library, name)))
                set ([] (const char*) {});
        ::dlclose (library);
        quiet = true;
    }
}
} // namespace

ZeAudioDeviceWatch::ZeAudioDeviceWatch (juce::AudioDeviceManager& m)
    : manager (m)
{
}

ZeAudioDeviceWatch::~ZeAudioDeviceWatch()
{
    stopTimer();
    cancelPendingUpdate();
    manager.removeChangeListener (this);
}

void ZeAudioDeviceWatch::start()
{
    if (std::exchange (started, true))
        return;

    manager.addChangeListener (this);
    // A start without a device has been told already (the holder's notice); only a device that
    // played and stops is told here.
    wasPlaying = isPlaying();
    if (wasPlaying)
        rememberWhatPlays();
    lastState = describeState (wasPlaying);
    if (onPlayingChanged != nullptr)
        onPlayingChanged (wasPlaying);
    startTimer (pollIntervalMs);
}

bool ZeAudioDeviceWatch::isChoiceOfNoDevice (const juce::XmlElement* setUp)
{
    return setUp != nullptr && setUp->hasTagName ("DEVICESETUP") && ! namesADevice (setUp);
}

bool ZeAudioDeviceWatch::plays (juce::AudioIODevice* device)
{
    return device != nullptr && device->isOpen() && device->isPlaying();
}

bool ZeAudioDeviceWatch::isPlaying() const
{
    return plays (manager.getCurrentAudioDevice());
}

juce::String ZeAudioDeviceWatch::nameOf (const juce::XmlElement* setUp)
{
    if (! namesADevice (setUp))
        return {};
    const auto named = namedDevices (*setUp);
    return setUp->getStringAttribute ("deviceType") + ": " + (named.output.isNotEmpty() ? named.output : named.input);
}

bool ZeAudioDeviceWatch::mayAppear (juce::AudioDeviceManager& manager, const juce::XmlElement& setUp)
{
    if (! namesADevice (&setUp))
        return false;

    const auto named = namedDevices (setUp);
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == setUp.getStringAttribute ("deviceType"))
            return (named.input.isNotEmpty() && ! isListed (type->getDeviceNames (true), named.input))
                   || (named.output.isNotEmpty() && ! isListed (type->getDeviceNames (false), named.output));
    return false;
}

juce::String ZeAudioDeviceWatch::awaitedDevice() const
{
    const auto stored = storedSetUp != nullptr ? storedSetUp() : nullptr;
    if (isChoiceOfNoDevice (stored.get()))
        return {};
    if (lastPlayed != nullptr)
        return lastPlayedType + ": "
               + (lastPlayed->outputDeviceName.isNotEmpty() ? lastPlayed->outputDeviceName : lastPlayed->inputDeviceName);

    // A stored device of a driver this computer lacks (a settings file from another system) never
    // comes.
    for (auto* type : manager.getAvailableDeviceTypes())
        if (stored != nullptr && type->getTypeName() == stored->getStringAttribute ("deviceType"))
            return nameOf (stored.get());
    return {};
}

juce::String ZeAudioDeviceWatch::describeState (bool playing) const
{
    if (playing)
    {
        const auto setUp = manager.getAudioDeviceSetup();
        return "plays " + manager.getCurrentAudioDeviceType() + "|" + setUp.inputDeviceName + "|" + setUp.outputDeviceName;
    }

    const auto stored = storedSetUp != nullptr ? storedSetUp() : nullptr;
    return isChoiceOfNoDevice (stored.get()) ? "none chosen" : "missing";
}

void ZeAudioDeviceWatch::reportError()
{
    triggerAsyncUpdate();
}

void ZeAudioDeviceWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    check();
}

void ZeAudioDeviceWatch::handleAsyncUpdate()
{
    check();
}

void ZeAudioDeviceWatch::timerCallback()
{
    check();
}

void ZeAudioDeviceWatch::rememberWhatPlays()
{
    failedListing.clear();
    lastPlayed = std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup> (manager.getAudioDeviceSetup());
    lastPlayedType = manager.getCurrentAudioDeviceType();
    if (auto* device = manager.getCurrentAudioDevice())
        lastDevice = device->getTypeName() + ": " + device->getName();
}

bool ZeAudioDeviceWatch::isWorthReopening (const juce::String& typeName, const juce::String& input, const juce::String& output)
{
    juce::AudioIODeviceType* type = nullptr;
    for (auto* candidate : manager.getAvailableDeviceTypes())
        if (candidate->getTypeName() == typeName)
            type = candidate;
    if (type == nullptr)
        return false;

    if (type->getTypeName() == "JACK")
        quietenJack();
    type->scanForDevices();

    const auto inputs = type->getDeviceNames (true), outputs = type->getDeviceNames (false);
    if ((input.isNotEmpty() && ! isListed (inputs, input)) || (output.isNotEmpty() && ! isListed (outputs, output)))
    {
        // Gone from the list: its return is worth a try, whatever happened before.
        failedListing.clear();
        return false;
    }

    auto listing = inputs;
    listing.add ("|");
    listing.addArray (outputs);
    if (listing == failedListing)
        return false;

    failedListing = listing;
    return true;
}

bool ZeAudioDeviceWatch::isSettled()
{
    if (manager.getCurrentAudioDevice() == nullptr)
        return true;

    const auto now = juce::Time::getMillisecondCounter();
    if (stoppedSince == 0)
        stoppedSince = juce::jmax (1u, now);
    return now - stoppedSince >= settleMs;
}

void ZeAudioDeviceWatch::recover()
{
    if (! isSettled())
        return;
    stoppedSince = 0;

    const auto stored = storedSetUp != nullptr ? storedSetUp() : nullptr;
    if (isChoiceOfNoDevice (stored.get()))
        lastPlayed.reset();

    // What to open again: what played last, else (nothing has played yet) the stored set-up.
    juce::String typeName, input, output;
    if (lastPlayed != nullptr)
    {
        typeName = lastPlayedType;
        input = lastPlayed->inputDeviceName;
        output = lastPlayed->outputDeviceName;
    }
    else if (namesADevice (stored.get()))
    {
        const auto named = namedDevices (*stored);
        typeName = stored->getStringAttribute ("deviceType");
        input = named.input;
        output = named.output;
    }

    // The device list is read before the stopped device goes, and both happen in this one call:
    // the first JACK client opened after the server's end (this scan) makes libjack clear away
    // the stopped device's client, and free what a port update the device may still have pending
    // reads (libjack ends the program on an assertion then). So the device is deleted after the
    // scan, before that update can run.
    const bool worthReopening = typeName.isNotEmpty() && isWorthReopening (typeName, input, output);
    if (manager.getCurrentAudioDevice() != nullptr)
        manager.closeAudioDevice();
    if (! worthReopening)
        return;

    if (lastPlayed != nullptr)
    {
        if (manager.getCurrentAudioDeviceType() != lastPlayedType)
            manager.setCurrentAudioDeviceType (lastPlayedType, false);
        const auto setUp = *lastPlayed;
        manager.setAudioDeviceSetup (setUp, false);
    }
    else if (reopen != nullptr)
    {
        reopen (*stored);
    }
}

void ZeAudioDeviceWatch::check()
{
    if (! started)
        return;

    if (! isPlaying())
        recover();
    else
        stoppedSince = 0;

    const bool playing = isPlaying();
    if (playing)
        rememberWhatPlays();

    const auto state = describeState (playing);
    const bool nothingMissing = std::exchange (lastState, state) != state && state != "missing";

    if (playing != wasPlaying)
    {
        wasPlaying = playing;
        if (onPlayingChanged != nullptr)
            onPlayingChanged (playing);

        const auto stored = storedSetUp != nullptr ? storedSetUp() : nullptr;
        // The player's own choice of no device is not a loss.
        if (! playing && ! isChoiceOfNoDevice (stored.get()) && onDeviceLost != nullptr)
            onDeviceLost (lastDevice);
    }

    if (nothingMissing && onNothingMissing != nullptr)
        onNothingMissing();
}
