#pragma once

#include <cmath>

#include "dsp/ZeTrig.h"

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

    // The next `count` values, as `count` calls of next() give them (the same phases, and the
    // same sines within a unit in the last place), at a fraction of the cost.
    void nextBlock (float* values, int count) noexcept
    {
        ZeLfo* const lfos[1] = { this };
        float* const out[1] = { values };
        nextBlocks (lfos, out, count);
    }

    // nextBlock of several oscillators at once: their phase sums, each a chain of additions
    // that cannot be shortened without changing its rounding, run side by side.
    template <std::size_t N>
    static void nextBlocks (ZeLfo* const (&lfos)[N], float* const (&values)[N], int count) noexcept
    {
        if (count <= 0)
            return;

        float phases[N], increments[N], turns[N];
        for (std::size_t k = 0; k < N; ++k)
        {
            phases[k] = lfos[k]->phase;
            increments[k] = lfos[k]->phaseIncrement;
            turns[k] = lfos[k]->twoPi;
        }
        for (int i = 0; i < count; ++i)
        {
            for (std::size_t k = 0; k < N; ++k)
            {
                values[k][i] = phases[k];
                const float next = phases[k] + increments[k];
                phases[k] = next >= turns[k] ? next - turns[k] : next;
            }
        }
        for (std::size_t k = 0; k < N; ++k)
        {
            ZeLfo& lfo = *lfos[k];
            lfo.phase = phases[k];
            ZeTrig::sine (values[k], values[k], count);
            const float depth = lfo.depth;
            for (int i = 0; i < count; ++i)
                values[k][i] *= depth;
            lfo.value = values[k][count - 1];
        }
    }

    float twoPi = 8.0f * std::atan (1.0f);
    float frequency = 440.0f;
    float phase = 0.0f;
    float sampleRate = 48000.0f;
    float phaseIncrement = 8.0f * std::atan (1.0f) * 440.0f / 48000.0f;
    float depth = 1.0f;
    float value = 0.0f;
};
