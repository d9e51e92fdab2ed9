#include "dsp/ZePeakLimiter.h"

#include <cmath>

void ZePeakLimiter::setup (double sampleRate, float releaseMs, float linearThreshold) noexcept
{
    samplesPerMs = static_cast<float> (sampleRate * 0.001);
    attackCoefficient = 0.0f;
    releaseCoefficient = std::pow (0.01f, 1.0f / (samplesPerMs * releaseMs));
    threshold = linearThreshold;
}

void ZePeakLimiter::process (float* samples, int count, int channel) noexcept
{
    if (count <= 0)
        return;

    // The settings and the last sample's values in locals: the samples could lie where the
    // members do, as far as the compiler knows, so it would otherwise store and reload them each
    // sample.
    const float attack = attackCoefficient, release = releaseCoefficient, limit = threshold;
    float e = envelope[channel & 1];
    float m = 0.0f, c = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        m = std::abs (x);
        c = m > e ? attack : release;
        e = (e - m) * c + m;

        if (e > limit)
            samples[i] = x * limit / e;
    }

    magnitude = m;
    coefficient = c;
    envelope[channel & 1] = e;
}
