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

    float process (float x) noexcept
    {
        const float s = lfo.next();
        const float v = line.read (delay + s);
        line.stepRead();
        const float w = x + gain * v;
        line.write (w);
        return v - gain * w;
    }

    // Zeroes the line, rewinds its positions and the LFO's phase.
    void clear() noexcept;

    float sampleRate = 48000.0f;
    float gain = 0.5f;
    float delay = 0.0f;
    ZeDelayLine line { size };
    ZeLfo lfo;
};
