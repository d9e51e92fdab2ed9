#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace render
{
// A repeatable guitar-like test signal: plucked strings with decaying harmonics, chords and
// single notes, peaking near 0.5.
juce::AudioBuffer<float> makeGuitarSignal (double sampleRate, double seconds);

// Reads the first channel of a WAV file; the rate of the file is returned through sampleRate.
bool readWave (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate);
} // namespace render
