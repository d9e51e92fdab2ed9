#pragma once

// Peak limiter with one envelope per channel (0 and 1). With an attack coefficient of 0 the
// envelope jumps to every new peak, so no output sample exceeds the threshold.
class ZePeakLimiter
{
public:
    // Sets the rate-dependent fields: instant attack and a release that falls to 1 % of a step
    // in releaseMs.
    void setup (double sampleRate, float releaseMs, float linearThreshold) noexcept;

    void process (float* samples, int count, int channel) noexcept;

    void clearEnvelopes() noexcept { envelope[0] = envelope[1] = 0.0f; }

    float samplesPerMs = 48.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float coefficient = 0.0f;
    float magnitude = 0.0f;
    float envelope[2] = { 0.0f, 0.0f };
    float threshold = 0.0f;
};
