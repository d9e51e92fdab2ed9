/*
 * Turns MIDI messages waiting in pendingMidi into stage actions through the MIDI map; received OSC
 * messages do nothing here.
 */
#include "processor/ZePluginAudioProcessor.h"

void ZePluginAudioProcessor::handleAsyncUpdate()
{
    pendingMidi.handle ([this] (const juce::MidiMessage& message)
    {
        const int action = midiMap.findAction (message);
        // A negative action means no mapping matched.
        if (action >= 0)
            performStageAction (action);
    });
}

void ZePluginAudioProcessor::oscMessageReceived (const juce::OSCMessage&)
{
}
