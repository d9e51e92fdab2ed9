#pragma once

#include "dsp/ZeDelayLine.h"
#include "dsp/ZeLfo.h"

// A modulated all-pass at the head of each side of the reverb's tank: the delay swings by the
// LFO's depth around its centre, which keeps the tank from ringing at fixed modes.
class ZeReverbModAllpass
{
public:
    static constexpr int size = 20001;

    ZeReverbModAllpass();

    // Delay and depth in samples.
    void prepare (float newSampleRate, float rateHz, float delaySamples, float depthSamples, float newGain) noexcept;

    // `count` rounds in place, per round: s := the LFO's next value; v := the line read at
    // delay + s; step the read position; w := x + gain v; write w; the output is v - gain w.
    // count at most readAhead() and maximumRun.
    void processRun (float* samples, int count) noexcept;

    // The longest run whose reads all lie before it: the shortest delay the sweep can reach,
    // less a sample for rounding, and at least 1.
    int readAhead() const noexcept;

    static constexpr int maximumRun = 128;

    // Zeroes the line, rewinds its positions and the LFO's phase.
    void clear() noexcept;

    float sampleRate = 48000.0f;
    float gain = 0.5f;
    float delay = 0.0f;
    ZeDelayLine line { size };
    ZeLfo lfo;
};
