#include "support/TestSignals.h"

#include <cmath>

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
    if (length > 0)
        out[0] = amplitude;
    return out;
}

double magnitudeAt (const std::vector<float>& signal, double frequency, double sampleRate, int skip)
{
    const int available = (int) signal.size() - skip;
    const double period = sampleRate / frequency;
    const int periods = (int) std::floor (available / period);
    const int count = (int) std::floor (periods * period);

    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double phase = 2.0 * pi * frequency * (skip + i) / sampleRate;
        re += signal[(size_t) (skip + i)] * std::cos (phase);
        im += signal[(size_t) (skip + i)] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / count;
}

double rms (const float* samples, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

float peak (const float* samples, int count)
{
    float p = 0.0f;
    for (int i = 0; i < count; ++i)
        p = std::max (p, std::abs (samples[i]));
    return p;
}
} // namespace testsignals
