/*
 * Applies a gain computed from a one-pole peak envelope, with table values looked up by linear
 * interpolation.
 */
#include "dsp/ZeCompressor.h"

#include <cmath>

float ZeCompressor::interpolate (const float (&table)[points], float value) noexcept
{
    int i = 1;
    // Stops at the first point above the value, or at the last segment. With attackPoint 0.85 the
    // loop ends at i = 4, giving 10 + 40 x 0.15 / 0.3 = 30 ms.
    while (i < points - 1 && ! (value < amountPoints[i]))
        ++i;

    return table[i - 1] + (table[i] - table[i - 1]) * (value - amountPoints[i - 1]) / (amountPoints[i] - amountPoints[i - 1]);
}

void ZeCompressor::setSampleRate (double sampleRate) noexcept
{
    samplesPerMs = static_cast<float> (sampleRate * 0.001);
    // Coefficients become exp (-2 pi / (samplesPerMs x time in ms)).
    timeFactor = static_cast<float> (-2.0 * 3.14159265358979323846 / static_cast<double> (samplesPerMs));
}

void ZeCompressor::prepareDynamics() noexcept
{
    ratio = interpolate (ratioTable, ratioPoint);
    // Above the threshold, the gain (env / threshold)^(1/ratio - 1) makes the level threshold x
    // (env / threshold)^(1/ratio).
    exponent = 1.0f / ratio - 1.0f;

    // Times at or below a microsecond mean an instant follower.
    attackTime = interpolate (attackTable, attackPoint);
    attackCoefficient = attackTime > 0.001f ? std::exp (timeFactor / attackTime) : 0.0f;

    releaseTime = interpolate (releaseTable, releasePoint);
    releaseCoefficient = releaseTime > 0.001f ? std::exp (timeFactor / releaseTime) : 0.0f;
}

void ZeCompressor::setAmount (float amount) noexcept
{
    threshold = std::pow (10.0f, 0.05f * interpolate (thresholdTable, amount));
    inverseThreshold = 1.0f / threshold;
    makeUpGain = std::pow (10.0f, 0.05f * interpolate (makeUpTable, amount));
}

void ZeCompressor::process (float* samples, int count) noexcept
{
    float env = envelope;

    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float a = std::abs (x);
        const float c = a > env ? attackCoefficient : releaseCoefficient;
        // Moves the envelope toward the rectified input; a zero coefficient follows it at once.
        env = (env - a) * c + a;

        // The make-up gain applies below the threshold too.
        const float g = env < threshold ? makeUpGain : makeUpGain * std::pow (env * inverseThreshold, exponent);
        samples[i] = g * x;
    }

    envelope = env;
}
