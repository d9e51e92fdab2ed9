#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// How loud a preset plays. A fresh processor loads the preset file the way the editor and the
// stage slots do, is prepared at the signal's rate with 128-sample blocks, plays silence until the
// amplifier's fade-in is over, and then plays the mono signal on both inputs. The dynamic control
// is stepped every 33 ms of audio, as its timer steps it in real time, so a preset that moves its
// levels with the playing is measured as it sounds; nothing else needs the message loop.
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
    // Longer than the amplifier model's silent start and fade-in (0.3 s each).
    static constexpr double leadInSeconds = 0.75;

    static double measure (const juce::File& presetFile, const std::vector<float>& signal, double sampleRate);

    // Guitar-like playing made here, for where no recorded DI can be read: plucked strings
    // (Karplus-Strong) in phrases of strummed chords, single-note lines and muted chugs, each
    // phrase at its own level, from soft picking to hard. The same rate always gives the same
    // samples.
    static std::vector<float> referencePlaying (double sampleRate);
};
