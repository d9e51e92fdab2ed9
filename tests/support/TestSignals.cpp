/*
 * Builds test signals (sine, impulse, seeded noise, synthetic plucked strings) and measures them:
 * magnitude at one frequency, RMS and peak. It also has a gtest expectation that compares output
 * with a reference. Noise and plucks step a 32-bit linear congruential generator, so a given seed
 * yields identical samples on every run.
 */
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testsignals
{
std::vector<float> sine (double frequency, double sampleRate, int length, float amplitude)
{
    std::vector<float> out ((size_t) length);
    for (int i = 0; i < length; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * frequency * i / sampleRate);
    return out;
}

std::vector<float> impulse (int length, float amplitude)
{
    std::vector<float> out ((size_t) length, 0.0f);
    // The guard keeps a zero length from indexing an empty vector.
    if (length > 0)
        out[0] = amplitude;
    return out;
}

std::vector<float> noise (int length, float amplitude, unsigned int seed)
{
    std::vector<float> v ((size_t) length);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        // Bits 8..23 give 0..65535. Dividing by 32768 and subtracting 1 maps that to [-1, 1): 0
        // gives -1, and 65535 gives about 0.99997.
        x = amplitude * ((float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f);
    }
    return v;
}

std::vector<float> pluckedStrings (double sampleRate, int length, float peakLevel)
{
    std::vector<float> out ((size_t) std::max (0, length), 0.0f);
    const double notes[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 220.0, 392.0, 523.25, 659.26 };
    // At 48 kHz this is 1920 samples between plucks, and each rings for 24000 samples, so about
    // twelve overlap.
    const int spacing = std::max (1, (int) (0.04 * sampleRate));
    const int ring = (int) (0.5 * sampleRate);
    std::uint32_t seed = 12345u;
    const auto nextRandom = [&seed] { seed = seed * 1664525u + 1013904223u; return (seed >> 8) / 16777216.0; };

    for (int start = 0, k = 0; start < length; start += spacing, ++k)
    {
        // Every third pluck (k = 2, 5, 8...) sounds two notes at once.
        for (int voice = 0; voice < (k % 3 == 2 ? 2 : 1); ++voice)
        {
            // nextRandom lies in [0, 1), so times 10 picks an index from 0 to 9.
            const double f = notes[(size_t) (nextRandom() * 10.0) % 10];
            const double velocity = 0.5 + 0.5 * nextRandom();
            const double decay = 3.0 + 4.0 * nextRandom();
            const int end = std::min (length, start + ring);
            for (int i = start; i < end; ++i)
            {
                const double t = (i - start) / sampleRate;
                double s = 0.0;
                for (int h = 1; h <= 6; ++h)
                    s += std::sin (2.0 * pi * f * h * t) / h * std::exp (-t * decay * h);
                out[(size_t) i] += (float) (velocity * s);
            }
        }
    }

    float highest = 0.0f;
    for (const float x : out)
        highest = std::max (highest, std::abs (x));
    // An all-zero output, such as one of length 0, is left unscaled.
    if (highest > 0.0f)
        for (auto& x : out)
            x *= peakLevel / highest;
    return out;
}

double magnitudeAt (const std::vector<float>& signal, double frequency, double sampleRate, int skip)
{
    const int available = (int) signal.size() - skip;
    const double period = sampleRate / frequency;
    const int periods = (int) std::floor (available / period);
    // Only whole periods are summed. At 48000 Hz and 1000 Hz the period is 48, so 1000 available
    // samples give 20 periods, or 960 samples.
    const int count = (int) std::floor (periods * period);

    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double phase = 2.0 * pi * frequency * (skip + i) / sampleRate;
        re += signal[(size_t) (skip + i)] * std::cos (phase);
        im += signal[(size_t) (skip + i)] * std::sin (phase);
    }
    // Scaling by 2/count turns the correlation into amplitude: a steady sine of amplitude A gives
    // about A.
    return 2.0 * std::sqrt (re * re + im * im) / count;
}

double rms (const float* samples, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    // A count of zero returns 0 instead of dividing by zero.
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

float peak (const float* samples, int count)
{
    float p = 0.0f;
    for (int i = 0; i < count; ++i)
        p = std::max (p, std::abs (samples[i]));
    return p;
}
void expectNearReference (const std::vector<float>& actual, const std::vector<double>& expected, double relative)
{
    ASSERT_EQ (actual.size(), expected.size());
    double peak = 0.0;
    for (auto y : expected)
        peak = std::max (peak, std::abs (y));
    // ASSERT returns from the function on failure, so no comparison runs against a silent
    // reference.
    ASSERT_GT (peak, 0.0);

    double worst = 0.0;
    size_t worstIndex = 0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        const double error = std::abs ((double) actual[i] - expected[i]);
        if (error > worst)
        {
            worst = error;
            worstIndex = i;
        }
    }
    // The bound uses the reference's peak, not each sample. With relative 0.01 and a peak of 0.5,
    // any sample off by 0.005 or more fails.
    EXPECT_LT (worst, relative * peak) << "largest difference " << worst / peak << " of the peak, at sample " << worstIndex;
}
} // namespace testsignals
