#include "processor/ZePluginAudioProcessor.h"

// Remote control over OSC. The port is open on every network interface so a tablet or foot
// controller on the stage network can reach it; there is deliberately no sender check. What
// arrives can only ever pick one of the 20 stage actions by its address: arguments are never
// read, and no part of a message reaches a file name or path.
void ZePluginAudioProcessor::connectRemoteControl()
{
    // A port that cannot be bound leaves the product without OSC control, silently.
    const int port = remoteControlPort.load();
    if (port > 0 && connect (port))
        juce::OSCReceiver::addListener (&oscForwarder);
}

void ZePluginAudioProcessor::oscMessageReceived (const juce::OSCMessage& message)
{
    const int index = oscAddresses.indexOf (message.getAddressPattern().toString());
    if (index >= 0)
        performStageAction (index);
}
