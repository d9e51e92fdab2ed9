#include "dsp/ZePhaser.h"

#include <cmath>

namespace
{
constexpr float sweepAtFullDepth = 1400.0f;
} // namespace

void ZePhaser::prepare (double newSampleRate) noexcept
{
    sampleRate = static_cast<float> (newSampleRate);
    halfRadiansPerHz = 3.14159265358979323846f / sampleRate;
    lfo.setSampleRate (sampleRate);
}

void ZePhaser::reset() noexcept
{
    lfo.phase = 0.0f;
    left.clear();
    right.clear();
}

void ZePhaser::setLevel (float x) noexcept
{
    level = x;
    compensationGain = x >= 0.5f ? std::pow (10.0f, -4.0f * (x - 0.5f) / 20.0f) : 1.0f;
}

void ZePhaser::setRate (float x) noexcept
{
    lfo.setFrequency (1.94f * x + 0.06f);
}

void ZePhaser::setDepth (float x) noexcept
{
    lfo.depth = sweepAtFullDepth * x;
}

float ZePhaser::allPassCoefficient (float breakFrequency, float halfRadiansPerHz) noexcept
{
    // The break frequency stays within 200 ... 3200 Hz, so tan stays finite above 6.4 kHz.
    const float t = std::tan (breakFrequency * halfRadiansPerHz);
    return (1.0f - t) / (1.0f + t);
}

void ZePhaser::processMono (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float s = lfo.next();
        const float x = samples[i];
        const float h = left.process (x, allPassCoefficient (leftCentre + s, halfRadiansPerHz));
        samples[i] = (h * level + x) * compensationGain;
    }
}

void ZePhaser::processStereo (float* leftSamples, float* rightSamples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float s = lfo.next();

        const float xl = leftSamples[i];
        const float hl = left.process (xl, allPassCoefficient (leftCentre + s, halfRadiansPerHz));
        leftSamples[i] = (hl * level + xl) * compensationGain;

        const float xr = rightSamples[i];
        const float hr = right.process (xr, allPassCoefficient (rightCentre + s, halfRadiansPerHz));
        rightSamples[i] = (hr * level + xr) * compensationGain;
    }
}
