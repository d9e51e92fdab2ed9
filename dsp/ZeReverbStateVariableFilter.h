#pragma once

// The reverb's low-pass: a state-variable filter run four times per sample on the same input
// (4x oversampled, which keeps it stable and close to its analog response up to high cut-offs).
// Heavily damped (q = 2), so it has no resonant peak.
class ZeReverbStateVariableFilter
{
public:
    void prepare (float sampleRate, float cutoffHz) noexcept;

    float process (float x) noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            // The tiny constant keeps a silent filter out of denormals; the sum with it is formed
            // in double precision, as the reverb was voiced.
            low = static_cast<float> (low + (f * band + 1.0e-25));
            high = x - low - q * band;
            band = band + f * high;
        }
        return low;
    }

    void clear() noexcept { low = high = band = 0.0f; }

    float oversampledRate = 192000.0f;
    float q = 2.0f;
    float f = 0.0f;
    float low = 0.0f, high = 0.0f, band = 0.0f;
};
