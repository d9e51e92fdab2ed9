#include "processor/ZePluginAudioProcessor.h"

// Remote control over OSC. The port is open on every network interface so a tablet or foot
// controller on the stage network can reach it; there is deliberately no sender check. What
// arrives can only ever pick one of the 20 stage actions by its address: arguments are never
// read, and no part of a message reaches a file name or path.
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
