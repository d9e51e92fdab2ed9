#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

class ZePluginAudioProcessor;

// How loud a preset plays. One processor, prepared at the meter's rate with 128-sample blocks,
// plays each preset the way the editor and the stage slots load it: after the load it plays a
// little silence (so the amplifier's model settles at the new gain and the cabinet takes the new
// response) and is prepared again, which clears every stage's state, and then plays the mono
// signal on both inputs. The dynamic control is stepped every 33 ms of audio, as its timer steps
// it in real time, so a preset that moves its levels with the playing is measured as it sounds;
// nothing else needs the message loop. Both amplifier models play their one-time fade-in (0.3 s
// silent, 0.3 s rising) at construction, so no measurement meets it.
//
// The level is the RMS of both output channels over the length of the signal, in dB re full scale.
// Both the factory-preset level tool and the test that keeps the presets balanced measure with it.
//
// The processor installs its user folder under HOME (the preset's impulse response is looked up
// there): callers run it in a throw-away HOME.
class PresetLevelMeter
{
public:
    static constexpr int blockSize = 128;

    explicit PresetLevelMeter (double sampleRate);
    ~PresetLevelMeter();

    double measure (const juce::File& presetFile, const std::vector<float>& signal);

    // Guitar-like playing made here, for where no recorded DI can be read: plucked strings
    // (Karplus-Strong) in phrases of strummed chords, single-note lines and muted chugs, each
    // phrase at its own level, from soft picking to hard. The same rate always gives the same
    // samples.
    static std::vector<float> referencePlaying (double sampleRate);

private:
    // The signal (silence when null) through the chain, stepping the dynamic control; adds the
    // squares of both outputs when asked.
    void play (const float* signal, int length, double* sumOfSquares);

    const double sampleRate;
    const int timerPeriod;
    int sinceTimer = 0;
    std::unique_ptr<ZePluginAudioProcessor> processor;
    juce::AudioBuffer<float> block { 2, blockSize };
};
