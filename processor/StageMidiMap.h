#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The MIDI message mapped to each stage action. Placeholder until MIDI learn is built.
class StageMidiMap
{
public:
    int findAction (const juce::MidiMessage&) const { return -1; }
};
