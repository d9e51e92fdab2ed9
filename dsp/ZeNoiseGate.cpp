/*
 * Computes a per-sample gate gain from the input in one pass. Each sample updates a mean square,
 * its root feeds an envelope follower, the envelope is compared with the threshold, and the result
 * is smoothed into a gain. The gain is stored in gainBuffer for applyGain to multiply in later.
 * The smoothed state carries over from block to block.
 */
#include "dsp/ZeNoiseGate.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float meanSquareMs = 50.0f;
constexpr float envelopeMs = 100.0f;
constexpr float gainMs = 100.0f;
} // namespace

void ZeNoiseGate::prepare (double newSampleRate) noexcept
{
    sampleRate = static_cast<float> (newSampleRate);
    // At 48 kHz this is -2π/48, about -0.1309. The 50 ms mean square then gets exp(-0.1309/50),
    // about 0.99739.
    timeFactor = static_cast<float> (-2.0 * 3.14159265358979323846 / (newSampleRate * 0.001));
    meanSquareCoefficient = std::exp (timeFactor / meanSquareMs);
    gainCoefficient = std::exp (timeFactor / gainMs);
    attackCoefficient = std::exp (timeFactor / envelopeMs);
    releaseCoefficient = std::exp (timeFactor / envelopeMs);
}

void ZeNoiseGate::reset() noexcept
{
    meanSquare = 0.0f;
    envelope = 0.0f;
    gain = 0.0f;
    gainBuffer.fill (0.0f);
}

void ZeNoiseGate::computeGain (const float* samples, int count) noexcept
{
    // Clamping keeps writes inside gainBuffer, and a zero or negative count skips the loop.
    count = std::min (count, capacity);

    float ms = meanSquare;
    float env = envelope;
    float g = gain;

    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float x2 = x * x;
        ms = x2 + (ms - x2) * meanSquareCoefficient;
        const float r = std::sqrt (std::abs (ms));
        const float c = r > env ? attackCoefficient : releaseCoefficient;
        env = (env - r) * c + r;
        // Equality counts as closed.
        const float open = env > threshold ? 1.0f : 0.0f;
        g = (g - open) * gainCoefficient + open;
        gainBuffer[(size_t) i] = g;
    }

    meanSquare = ms;
    envelope = env;
    gain = g;
}

void ZeNoiseGate::applyGain (float* samples, int count) const noexcept
{
    count = std::min (count, capacity);
    for (int i = 0; i < count; ++i)
        samples[i] *= gainBuffer[(size_t) i];
}
