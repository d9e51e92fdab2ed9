#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// Keeps the standalone program's audio device playing: notices at once when the device that
// played stops or goes away (a JACK server that quits or restarts, an interface unplugged), and
// opens it again as soon as it is listed once more.
//
// The framework leaves a JACK device whose server quit in place, closed, with no rate and no
// buffer size: the device manager goes on naming it, reopens nothing, and takes choosing the same
// device again for no change. Nothing plays until another device is chosen in between.
//
// What counts: a device plays, or none does. None playing is a device lost (or never found at
// start), unless the stored set-up names no device: that is the player's choice. Whatever the
// player was told of a device lost or refused holds until a device plays again, another device
// plays than before, or the player chooses none: then nothing is missing. The watch learns
// of changes from the device manager's change messages (a device stopping sends one, from
// whatever thread stopped it), from reportError (the holder's audioDeviceError, any thread) and
// from its timer, which also catches a device that stops without a word.
//
// A device lost is closed a moment later (the device manager would go on holding it); the page of
// Audio Settings shows its name as stopped. While it is away, each look scans its device type; once it is listed
// again it opens as it last played (devices, channels, rate, buffer size; the device manager's
// stored choice and the MIDI inputs stay as they are). When nothing has played yet (the stored
// device was missing at start), the stored set-up opens once its device is listed. A listing that
// does not open is not tried again until the listing changes, so a device that stays unusable does
// not reopen (and rebuild the open device page) every second.
//
// Message thread only, but reportError.
class ZeAudioDeviceWatch : private juce::ChangeListener,
                           private juce::AsyncUpdater,
                           private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 1000;

    // How long a device that stopped is left alone before JACK is asked for its devices again.
    // When the server ends, libjack's threads of the stopped device's client run the framework's
    // shutdown handling; the first JACK client opened after that clears the old client away and
    // cancels those threads, and one cancelled in the middle leaves a lock of libjack's held for
    // good: every later JACK call hangs. Three quarters of a second is far more than they take,
    // and the next look of the timer comes after it. Tests set 0.
    juce::uint32 settleMs = 750;

    // The callbacks are set before the first check; checking starts with start().
    explicit ZeAudioDeviceWatch (juce::AudioDeviceManager& manager);
    ~ZeAudioDeviceWatch() override;

    // The player's stored choice of devices (what the settings keep).
    std::function<std::unique_ptr<juce::XmlElement>()> storedSetUp;
    // Opens the stored set-up, when no device has played yet; no device is open then.
    std::function<void (const juce::XmlElement& setUp)> reopen;
    // A device that played stopped: its type and name, as "JACK: system".
    std::function<void (const juce::String& device)> onDeviceLost;
    // Whether a device plays, after every change of it (and once at start()).
    std::function<void (bool playing)> onPlayingChanged;
    // No device is missing any more: one plays (again, or another than before), or the player
    // chose none. Whatever the player was told of a device stopped, missing or refused is past.
    std::function<void()> onNothingMissing;

    void start();

    // Looks at the device now: tells what changed, and reopens a lost device that is listed again.
    void check();

    // From any thread: the device reported an error; it is looked at on the message thread.
    void reportError();

    bool isPlaying() const;

    // The device that opens by itself once it is listed, as "JACK: system": what played last, or
    // else the stored set-up's; empty when there is none (nothing stored, a driver this computer
    // lacks, or the player chose no device).
    juce::String awaitedDevice() const;

    // A set-up's device as the player knows it, "JACK: system" (its type and its output, or its
    // input when it has no output); empty when it names none.
    static juce::String nameOf (const juce::XmlElement* setUp);

    // Whether a stored set-up's devices are of a type the manager has but are not in its list (as
    // last scanned): they may appear later, and then they open by themselves.
    static bool mayAppear (juce::AudioDeviceManager& manager, const juce::XmlElement& setUp);

    // A stored set-up (the settings' "audioSetup") that names no device: the player chose silence.
    // None stored at all (a first start, on the default devices) is no such choice.
    static bool isChoiceOfNoDevice (const juce::XmlElement* setUp);

    // Whether a device plays: open, and started. A JACK device whose server quit stays the
    // current device, closed.
    static bool plays (juce::AudioIODevice* device);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    // Whether a device that stopped has been left alone long enough; true when none is held.
    bool isSettled();
    // Lets a stopped device go, and opens again what played last, or else the stored set-up, when
    // its devices are listed.
    void recover();
    // Scans the device type; true when the named devices are listed and the listing differs from
    // the one a reopen last failed on.
    bool isWorthReopening (const juce::String& typeName, const juce::String& input, const juce::String& output);
    void rememberWhatPlays();
    // What plays ("plays" and the devices), or whether the player chose none, or none is missing.
    juce::String describeState (bool playing) const;

    juce::AudioDeviceManager& manager;
    bool started = false;
    bool wasPlaying = false;
    juce::String lastState;
    juce::String lastDevice;
    juce::StringArray failedListing;
    // When the held device was first seen not playing; 0 while it plays or none is held.
    juce::uint32 stoppedSince = 0;
    // What played last, to open again: empty before anything played, and once the player chose
    // no device.
    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> lastPlayed;
    juce::String lastPlayedType;
};
