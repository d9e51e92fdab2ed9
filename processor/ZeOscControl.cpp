#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageModeFile.h"

// Remote control over OSC. The port is open on every network interface so a tablet or foot
// controller on the stage network can reach it; there is deliberately no sender check. What
// arrives can only ever pick one of the 20 stage actions by its address: arguments are never
// read, and no part of a message reaches a file name or path. The receiving thread judges every
// datagram and queues only the index of an action (pendingOsc); the message thread takes the
// whole queue in one call, so a flood costs it no more than a full queue.

namespace
{
// Drops are told when they have stopped, and no more often than this: a sender that floods in
// bursts would otherwise leave a notice per burst.
constexpr juce::uint32 dropNoticeIntervalMs = 60000;
} // namespace

void ZePluginAudioProcessor::connectRemoteControl()
{
    // A port held by another program (most often another VARDO: a second plug-in instance, or
    // the standalone program) is not taken from it; this instance takes it once it is free. The
    // stage-mode settings panel says so meanwhile.
    oscPort = remoteControlPort.load();
    if (oscPort > 0)
        oscReceiver.connectOrWait (oscPort);
}

void ZePluginAudioProcessor::oscAddressReceived (const juce::String& address)
{
    // Compared as text, exactly: wildcard matching (whose cost grows exponentially with the
    // asterisks of a pattern) is never run on what arrives from the network.
    const int index = oscAddresses.indexOf (address);
    if (index >= 0)
        performStageAction (index);
}

void ZePluginAudioProcessor::oscMessageReceived (const juce::OSCMessage& message)
{
    oscAddressReceived (message.getAddressPattern().toString());
}

void ZePluginAudioProcessor::handleRemoteActions()
{
    pendingOsc.take ([this] (int action, int copies) { performRemoteAction (action, copies); });

    const auto lost = pendingOsc.takeDropCount();
    oscDropsUntold += lost;
    if (oscDropsUntold == 0)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (lost > 0 || (oscDropsTold && now - lastOscDropNoticeMs < dropNoticeIntervalMs))
    {
        // Looked at again at the next poll, whether or not more messages come.
        messageThread.notifyAtNextPoll (oscNotification);
        return;
    }

    tellPlayer ("OSC MESSAGES WERE MISSED",
                juce::String (oscDropsUntold) + (oscDropsUntold == 1 ? " OSC message" : " OSC messages")
                    + " came faster than VARDO could take them, and did nothing: a device on the network may be "
                      "sending without pause. Check the scene, the slot and the switched effects before you play on.");
    oscDropsUntold = 0;
    oscDropsTold = true;
    lastOscDropNoticeMs = now;
}

void ZePluginAudioProcessor::performRemoteAction (int action, int copies)
{
    // Copies that came together leave the rig as all of them would, at the cost of a few: a
    // switch ends as it would after `copies` presses (once for an odd number, twice for an even
    // one, which the tuner page needs: from page 2 it goes to the tuner and back to page 1); a
    // step goes as far round its ring; a slot is chosen once, since choosing it again loads the
    // same preset. Taps that come together carry no tempo: the tap is timed when it is performed,
    // so all of them would land at one instant; one counts.
    int times = 1;
    switch (action)
    {
        // next_scene, prev_scene
        case 0: case 1: times = 1 + (copies - 1) % StageModeFile::sceneCount; break;
        // next_slot, prev_slot
        case 8: case 9: times = 1 + (copies - 1) % StageModeFile::slotCount; break;
        // tuner to dyn_control: the switches
        case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
            times = copies % 2 == 1 ? 1 : 2;
            break;
        default: break;
    }

    for (int i = 0; i < times; ++i)
        performStageAction (action);
}
