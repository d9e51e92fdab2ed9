/*
 * Limits each sample by an envelope kept per channel; channel & 1 makes channel 2 share channel
 * 0's envelope. The envelope jumps to a louder magnitude and otherwise decays toward it. For
 * example, with threshold 0.5, x = 0.8 sets e = 0.8 and gives 0.5.
 */
#include "dsp/ZePeakLimiter.h"

#include <cmath>

void ZePeakLimiter::setup (double sampleRate, float releaseMs, float linearThreshold) noexcept
{
    samplesPerMs = static_cast<float> (sampleRate * 0.001);
    attackCoefficient = 0.0f;
    // At 48 kHz and 50 ms this is 0.01^(1/2400).
    releaseCoefficient = std::pow (0.01f, 1.0f / (samplesPerMs * releaseMs));
    threshold = linearThreshold;
}

void ZePeakLimiter::process (float* samples, int count, int channel) noexcept
{
    float e = envelope[channel & 1];

    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float m = std::abs (x);
        const float c = m > e ? attackCoefficient : releaseCoefficient;
        e = (e - m) * c + m;

        if (e > threshold)
            samples[i] = x * threshold / e;

        magnitude = m;
        coefficient = c;
    }

    envelope[channel & 1] = e;
}
