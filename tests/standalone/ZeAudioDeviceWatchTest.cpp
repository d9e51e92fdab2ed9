// The standalone program's audio device going away and coming back, on a device type that lists
// only what its last scan found and a device that goes away as a JACK client does when its server
// quits. Each check() here stands for a tick of the watch's timer.

#include "standalone/ZeAudioDeviceWatch.h"

#include "standalone/FakeAudioDeviceType.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
struct WatchRig
{
    WatchRig()
    {
        devices->listsWhatWasScanned = true;
        // Its devices stop on the message thread: nothing to wait for before letting them go.
        watch.settleMs = 0;
        manager.addAudioDeviceType (std::make_unique<fake::DeviceType> ("Fake Driver", true, devices));
        manager.getAvailableDeviceTypes().getFirst()->scanForDevices();

        // As the program's holder does: the set-up the player chose, opened with its channels.
        watch.storedSetUp = [this] { return manager.createStateXml(); };
        watch.reopen = [this] (const juce::XmlElement& setUp)
        {
            ++reopens;
            manager.initialise (1, 2, &setUp, false);
        };
        watch.onDeviceLost = [this] (const juce::String& device) { lost.add (device); };
        watch.onPlayingChanged = [this] (bool playing) { states.push_back (playing); };
        watch.onNothingMissing = [this] { ++nothingMissing; };
    }

    // The player chooses these devices (not the type's first ones), at 96 kHz and 1024 samples.
    void choose (const juce::String& input, const juce::String& output)
    {
        manager.setCurrentAudioDeviceType ("Fake Driver", true);
        auto config = manager.getAudioDeviceSetup();
        config.inputDeviceName = input;
        config.outputDeviceName = output;
        config.sampleRate = 96000.0;
        config.bufferSize = 1024;
        ASSERT_TRUE (manager.setAudioDeviceSetup (config, true).isEmpty());
    }

    fake::Device* device() { return dynamic_cast<fake::Device*> (manager.getCurrentAudioDevice()); }

    // A stored set-up as the settings keep it.
    static juce::XmlElement storedChoice (const juce::String& input, const juce::String& output)
    {
        juce::XmlElement stored ("DEVICESETUP");
        stored.setAttribute ("deviceType", "Fake Driver");
        stored.setAttribute ("audioInputDeviceName", input);
        stored.setAttribute ("audioOutputDeviceName", output);
        return stored;
    }

    void serverQuits() { fake::serverQuits (*devices, manager); }
    void serverStarts() { fake::serverStarts (*devices); }

    std::shared_ptr<fake::DeviceSetup> devices = std::make_shared<fake::DeviceSetup>();
    juce::AudioDeviceManager manager;
    ZeAudioDeviceWatch watch { manager };
    juce::StringArray lost;
    std::vector<bool> states;
    int reopens = 0;
    int nothingMissing = 0;
};
} // namespace

// Told at once (by the device manager's change message, not the timer), once; the stored set-up
// opens again by itself as soon as its device is listed, rate and buffer size included.
TEST (ZeAudioDeviceWatch, ADeviceThatGoesAwayIsToldOnceAndOpensAgainWhenItIsBack)
{
    WatchRig rig;
    rig.choose ("Fake In B", "Fake Out A");
    rig.watch.start();
    EXPECT_EQ (rig.states, std::vector<bool> { true });

    rig.serverQuits();
    harness::runMessageLoop (20);
    EXPECT_EQ (rig.lost, juce::StringArray ("Fake Driver: Fake Out A"));
    EXPECT_EQ (rig.states, (std::vector<bool> { true, false }));
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr) << "the stopped device is still held";

    // While the server is away, nothing is opened and nothing more is said.
    const int opens = rig.devices->opens;
    for (int tick = 0; tick < 3; ++tick)
        rig.watch.check();
    EXPECT_EQ (rig.devices->opens, opens);
    EXPECT_EQ (rig.lost.size(), 1);

    rig.serverStarts();
    rig.watch.check();
    EXPECT_EQ (rig.devices->opens, opens + 1);
    EXPECT_EQ (rig.reopens, 0) << "what played opens again, not the stored set-up";
    auto* device = rig.device();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (ZeAudioDeviceWatch::plays (device));
    EXPECT_EQ (device->getInputName(), "Fake In B");
    EXPECT_EQ (device->getOutputName(), "Fake Out A");
    EXPECT_EQ (device->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 1024);
    EXPECT_EQ (rig.states, (std::vector<bool> { true, false, true }));
    EXPECT_EQ (rig.lost.size(), 1);

    // The next time it goes, it is told again.
    rig.serverQuits();
    harness::runMessageLoop (20);
    EXPECT_EQ (rig.lost.size(), 2);
}

// The device that played was not the stored one (the stored one was missing at start and the
// device manager fell back on another): that one, which played, opens again. The stored choice
// stays as the player made it.
TEST (ZeAudioDeviceWatch, WhatPlayedLastOpensAgainEvenWhenItWasNotTheStoredChoice)
{
    WatchRig rig;
    const auto stored = WatchRig::storedChoice ("Player", "Player");
    rig.manager.initialise (1, 2, &stored, true);
    ASSERT_NE (rig.device(), nullptr) << "no fallback";
    ASSERT_EQ (rig.device()->getOutputName(), "Fake Out A");
    rig.watch.start();

    rig.serverQuits();
    harness::runMessageLoop (20);
    EXPECT_EQ (rig.lost.size(), 1);
    rig.serverStarts();
    rig.watch.check();
    ASSERT_NE (rig.device(), nullptr);
    EXPECT_TRUE (ZeAudioDeviceWatch::plays (rig.device()));
    EXPECT_EQ (rig.device()->getOutputName(), "Fake Out A");
    EXPECT_EQ (rig.manager.createStateXml()->getStringAttribute ("audioOutputDeviceName"), "Player");
}

// A first start stores no choice: the default devices play. Losing them is told, and they open
// again, as any device that played.
TEST (ZeAudioDeviceWatch, TheDefaultDevicesOfAFirstStartAreToldAndReopenedToo)
{
    WatchRig rig;
    rig.manager.initialise (1, 2, nullptr, true);
    ASSERT_EQ (rig.manager.createStateXml(), nullptr);
    ASSERT_NE (rig.device(), nullptr);
    rig.watch.start();

    rig.serverQuits();
    harness::runMessageLoop (20);
    EXPECT_EQ (rig.lost, juce::StringArray ("Fake Driver: Fake Out A"));
    rig.serverStarts();
    rig.watch.check();
    EXPECT_TRUE (ZeAudioDeviceWatch::plays (rig.device()));
    EXPECT_EQ (rig.states, (std::vector<bool> { true, false, true }));
}

// "<< NONE >>" is the player's choice: silence, but no loss to tell and nothing to reopen.
TEST (ZeAudioDeviceWatch, ThePlayersChoiceOfNoDeviceIsNeitherToldNorUndone)
{
    WatchRig rig;
    rig.choose ("Fake In A", "Fake Out A");
    rig.watch.start();

    auto none = rig.manager.getAudioDeviceSetup();
    none.inputDeviceName = none.outputDeviceName = {};
    ASSERT_TRUE (rig.manager.setAudioDeviceSetup (none, true).isEmpty());
    harness::runMessageLoop (20);
    rig.watch.check();

    EXPECT_EQ (rig.states, (std::vector<bool> { true, false }));
    EXPECT_TRUE (rig.lost.isEmpty());
    EXPECT_EQ (rig.reopens, 0);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);
}

// A start while the stored device is away (JACK started later) says nothing here (the holder has
// said it) and opens the device once it shows up. A device listed but refusing to open is tried
// once for each listing, not at every tick.
TEST (ZeAudioDeviceWatch, AStoredDeviceMissingAtStartOpensWhenItShowsUpAndARefusalIsNotRetriedEveryTick)
{
    WatchRig rig;
    const auto stored = WatchRig::storedChoice ("Fake In B", "Fake Out B");
    rig.watch.storedSetUp = [&] { return std::make_unique<juce::XmlElement> (stored); };

    rig.devices->refusedDevices = { "Fake Out B" };
    rig.watch.start();
    EXPECT_EQ (rig.states, std::vector<bool> { false });

    for (int tick = 0; tick < 3; ++tick)
        rig.watch.check();
    EXPECT_EQ (rig.reopens, 1);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);

    // The listing changes (another device plugged in): worth another try, which now works.
    rig.devices->refusedDevices.clear();
    rig.devices->outputDevices.add ("Fake Out C");
    rig.watch.check();
    EXPECT_EQ (rig.reopens, 2);
    ASSERT_NE (rig.device(), nullptr);
    EXPECT_EQ (rig.device()->getOutputName(), "Fake Out B");
    EXPECT_EQ (rig.states, (std::vector<bool> { false, true }));
    EXPECT_TRUE (rig.lost.isEmpty());
}

// A device that stops without a word (an ALSA device whose card is unplugged) is found by the
// timer, and opens again once its card is back.
TEST (ZeAudioDeviceWatch, ADeviceThatStopsSilentlyIsFoundAtTheNextTick)
{
    WatchRig rig;
    rig.choose ("Fake In A", "Fake Out A");
    rig.watch.start();
    harness::runMessageLoop (20);

    rig.device()->failSilently();
    rig.devices->inputDevices.clear();
    rig.devices->outputDevices.clear();
    harness::runMessageLoop (20);
    EXPECT_TRUE (rig.lost.isEmpty()) << "nothing said it";
    const int opens = rig.devices->opens;
    rig.watch.check();
    EXPECT_EQ (rig.lost, juce::StringArray ("Fake Driver: Fake Out A"));
    EXPECT_EQ (rig.devices->opens, opens);

    rig.serverStarts();
    rig.watch.check();
    EXPECT_EQ (rig.devices->opens, opens + 1);
    EXPECT_TRUE (ZeAudioDeviceWatch::plays (rig.manager.getCurrentAudioDevice()));

    // Stopped while still listed: open again at that same look, with nothing to tell.
    rig.device()->failSilently();
    rig.watch.check();
    EXPECT_EQ (rig.devices->opens, opens + 2);
    EXPECT_TRUE (ZeAudioDeviceWatch::plays (rig.manager.getCurrentAudioDevice()));
    EXPECT_EQ (rig.lost.size(), 1);
    EXPECT_EQ (rig.states, (std::vector<bool> { true, false, true }));
}

// What was said of a device stopped, missing or refused is past once a device plays again, once
// another plays than before, or once the player chooses none; never while the device stays away,
// nor for looks that find the same device playing, nor for the same choice of none.
TEST (ZeAudioDeviceWatch, NothingIsMissingOnceADevicePlaysAnotherPlaysOrNoneIsChosen)
{
    WatchRig rig;
    rig.choose ("Fake In A", "Fake Out A");
    rig.watch.start();
    const auto look = [&rig]
    {
        harness::runMessageLoop (20);
        for (int tick = 0; tick < 3; ++tick)
            rig.watch.check();
        return rig.nothingMissing;
    };
    EXPECT_EQ (look(), 0);
    EXPECT_EQ (rig.watch.awaitedDevice(), "Fake Driver: Fake Out A");

    rig.choose ("Fake In B", "Fake Out B");
    EXPECT_EQ (look(), 1) << "another device plays";

    rig.serverQuits();
    EXPECT_EQ (look(), 1) << "the device is away";
    EXPECT_EQ (rig.watch.awaitedDevice(), "Fake Driver: Fake Out B");
    rig.serverStarts();
    EXPECT_EQ (look(), 2) << "the device plays again";

    rig.serverQuits();
    EXPECT_EQ (look(), 2);
    auto none = rig.manager.getAudioDeviceSetup();
    none.inputDeviceName = none.outputDeviceName = {};
    ASSERT_TRUE (rig.manager.setAudioDeviceSetup (none, true).isEmpty());
    EXPECT_EQ (look(), 3) << "the player chose no device";
    EXPECT_EQ (rig.watch.awaitedDevice(), "");
    rig.serverStarts();
    EXPECT_EQ (look(), 3);
}

// Before anything has played, the device that opens by itself is the stored one, as the player
// knows it, when its driver is on this computer; none when nothing is chosen.
TEST (ZeAudioDeviceWatch, TheAwaitedDeviceIsTheStoredOneWhenItsDriverIsHere)
{
    const struct
    {
        const char *type, *input, *output, *awaited;
    } cases[] = {
        { "Fake Driver", "Fake In B", "Fake Out B", "Fake Driver: Fake Out B" },
        { "Fake Driver", "Fake In B", "", "Fake Driver: Fake In B" },
        { "ASIO", "", "Speakers", "" },
        { "Fake Driver", "", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.awaited);
        WatchRig rig;
        auto stored = WatchRig::storedChoice (c.input, c.output);
        stored.setAttribute ("deviceType", c.type);
        rig.watch.storedSetUp = [&] { return std::make_unique<juce::XmlElement> (stored); };
        EXPECT_EQ (rig.watch.awaitedDevice(), c.awaited);
    }
}
