#pragma once

// The reverb's low-pass: a state-variable filter run four times per sample on the same input
// (4x oversampled, which keeps it close to its analog response up to high cut-offs), heavily
// damped (q = 2), so it has no resonant peak. One pass, with the tiny constant that keeps a
// silent filter out of denormals:
//
//     low := low + f band + 1e-25;  high := x - low - q band;  band := band + f high
//
// Four passes with one input are a linear map of (low, band, x), worked out once in prepare: per
// sample the filter takes two products of a 2 x 2 matrix instead of twelve dependent steps. The
// same response; only the rounding differs from the four passes.
//
// f = 2 sin (pi fc / (4 sr)). The passes are stable while f stays below 2 (sqrt 2 - 1) = 0.83,
// which a 9300 Hz cut-off passes below 17.1 kHz: the cut-off is kept below half the sample rate
// (clampDesignFrequency, 0.4536 sr, f at most 0.70), which leaves the 9300 Hz damping as it was
// from 20503 Hz up and the 2860 Hz input filter from 6306 Hz up.
class ZeReverbStateVariableFilter
{
public:
    void prepare (float sampleRate, float cutoffHz) noexcept;

    float process (float x) noexcept
    {
        const float newLow = (a11 * low + a12 * band) + (b1 * x + e1);
        const float newBand = (a21 * low + a22 * band) + (b2 * x + e2);
        low = newLow;
        band = newBand;
        return low;
    }

    void clear() noexcept { low = band = 0.0f; }

    float oversampledRate = 192000.0f;
    float q = 2.0f;
    float f = 0.0f;
    // The four passes: (low, band) := A (low, band) + b x + e.
    float a11 = 0.0f, a12 = 0.0f, a21 = 0.0f, a22 = 0.0f;
    float b1 = 0.0f, b2 = 0.0f, e1 = 0.0f, e2 = 0.0f;
    float low = 0.0f, band = 0.0f;
};
