#pragma once

#include <cmath>

// Sine oscillator record; `depth` is in the owner's unit (samples, Hz).
struct ZeLfo
{
    void setFrequency (float f) noexcept
    {
        frequency = f;
        phaseIncrement = f * twoPi / sampleRate;
    }

    void setSampleRate (float newRate) noexcept
    {
        sampleRate = newRate;
        phaseIncrement = frequency * twoPi / sampleRate;
    }

    // The value of a sample comes from the phase before the step.
    float next() noexcept
    {
        value = std::sin (phase) * depth;
        phase += phaseIncrement;
        if (phase >= twoPi)
            phase -= twoPi;
        return value;
    }

    float twoPi = 8.0f * std::atan (1.0f);
    float frequency = 440.0f;
    float phase = 0.0f;
    float sampleRate = 48000.0f;
    float phaseIncrement = 8.0f * std::atan (1.0f) * 440.0f / 48000.0f;
    float depth = 1.0f;
    float value = 0.0f;
};
