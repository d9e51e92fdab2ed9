#include "dsp/ZeBiquad.h"

#include <cmath>

void ZeBiquad::setSampleRate (double sampleRate) noexcept
{
    radiansPerHz = static_cast<float> (2.0 * 3.14159265358979323846 / sampleRate);
}

void ZeBiquad::setHighPass (float frequency, float q) noexcept
{
    const float w = frequency * radiansPerHz;
    const float cosW = std::cos (w);
    const float alpha = std::sin (w) * 0.5f / q;
    const float k = 1.0f / (1.0f + alpha);

    order = 2;
    invA0 = k;
    minusA1 = 2.0f * cosW * k;
    minusA2 = -(1.0f - alpha) * k;
    b0 = (1.0f + cosW) * 0.5f * k;
    b2 = b0;
    b1 = -2.0f * b0;
}

void ZeBiquad::setLowPass (float frequency, float q, int newOrder) noexcept
{
    const float w = frequency * radiansPerHz;

    if (newOrder == 1)
    {
        const float k = 1.0f / (w + 2.0f);
        order = 1;
        invA0 = k;
        minusA1 = (2.0f - w) * k;
        b0 = w * k;
        b1 = b0;
    }
    else if (newOrder == 2)
    {
        const float cosW = std::cos (w);
        const float alpha = std::sin (w) * 0.5f / q;
        const float k = 1.0f / (1.0f + alpha);

        order = 2;
        invA0 = k;
        minusA1 = 2.0f * cosW * k;
        minusA2 = -(1.0f - alpha) * k;
        b0 = (1.0f - cosW) * 0.5f * k;
        b2 = b0;
        b1 = 2.0f * b0;
    }
}

void ZeBiquad::process (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float y = b0 * x + b1 * x1 + b2 * x2 + minusA1 * y1 + minusA2 * y2;
        x2 = x1;
        x1 = x;
        x0 = x;
        y2 = y1;
        y1 = y;
        y0 = y;
        samples[i] = y;
    }
}

void ZeBiquad::processFirstOrder (float* samples, int count) noexcept
{
    // The first-order form keeps its previous output in y0.
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float y = b0 * x + b1 * x1 + minusA1 * y0;
        x1 = x;
        x0 = x;
        y0 = y;
        samples[i] = y;
    }
}

void ZeBiquad::clear() noexcept
{
    x0 = x1 = x2 = 0.0f;
    y0 = y1 = y2 = 0.0f;
}
