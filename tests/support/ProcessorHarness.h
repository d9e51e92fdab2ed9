#pragma once

#include "processor/ZePluginAudioProcessor.h"

#include <memory>
#include <vector>

namespace harness
{
// Makes the processor believe it runs in the standalone program for as long as it lives.
class ScopedStandalone
{
public:
    ScopedStandalone();
    ~ScopedStandalone();

private:
    juce::JUCEApplicationBase::CreateInstanceFunction previous;
};

// Sets a parameter to a value in its own range, notifying listeners as the host would.
void setParameter (ZePluginAudioProcessor& processor, const juce::String& id, float value);

// Runs the message loop for a while so posted calls and async updates are delivered.
void runMessageLoop (int milliseconds = 20);

// Every notice the processor holds for the player, oldest first, taken out of its queue.
std::vector<ZePlayerNotices::Notice> takeNotices (ZePluginAudioProcessor& processor);

// A UDP port that is free right now, chosen by the system: tests that open the remote-control
// port hand it to the processor (ZePluginAudioProcessor::remoteControlPort), so that nothing else
// on the machine (a running VARDO, another test run) can collide with them.
int freeUdpPort();

// Sets the port the processors constructed while it lives open for remote control.
class ScopedRemoteControlPort
{
public:
    explicit ScopedRemoteControlPort (int port) { ZePluginAudioProcessor::remoteControlPort = port; }
    ~ScopedRemoteControlPort() { ZePluginAudioProcessor::remoteControlPort = 0; }
};

// One block through processBlock with the given MIDI; the buffer holds two channels.
void processBlock (ZePluginAudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                   const juce::MidiBuffer& midi = {});
} // namespace harness
