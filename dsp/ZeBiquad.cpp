/*
 * Designs and runs one channel of a direct-form-I filter section. setSampleRate sets the angle per
 * hertz that both designs read, so it has to come before them. The setters store coefficients
 * divided by a0, with the feedback terms negated. process and processFirstOrder run the second- or
 * first-order recursion and keep the history in members between blocks, and clear zeroes that
 * history.
 */
#include "dsp/ZeBiquad.h"

#include <cmath>

void ZeBiquad::setSampleRate (double sampleRate) noexcept
{
    radiansPerHz = static_cast<float> (2.0 * 3.14159265358979323846 / sampleRate);
}

void ZeBiquad::setHighPass (float frequency, float q) noexcept
{
    // At 48 kHz a 30 Hz corner gives w = 30 x 2π / 48000 ≈ 0.0039 rad; k is 1 / a0, where a0 = 1 +
    // alpha.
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
        // Both feedforward terms come out as w / (w + 2) and the feedback as (2 - w) / (w + 2), so
        // the gain at DC, 2w / 2w, is exactly 1.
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
    if (count <= 0)
        return;

    // The history in locals: the samples could lie where the members do, as far as the compiler
    // knows, so it would otherwise store and reload every one of them each sample.
    const float c0 = b0, c1 = b1, c2 = b2, a1 = minusA1, a2 = minusA2;
    float hx1 = x1, hx2 = x2, hy1 = y1, hy2 = y2;
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float y = c0 * x + c1 * hx1 + c2 * hx2 + a1 * hy1 + a2 * hy2;
        hx2 = hx1;
        hx1 = x;
        hy2 = hy1;
        hy1 = y;
        samples[i] = y;
    }
    x2 = hx2;
    x1 = hx1;
    // x0 and y0 also take the latest input and output, because processFirstOrder reads y0 as its
    // previous output.
    x0 = hx1;
    y2 = hy2;
    y1 = hy1;
    y0 = hy1;
}

void ZeBiquad::processFirstOrder (float* samples, int count) noexcept
{
    if (count <= 0)
        return;

    // The first-order form keeps its previous output in y0.
    const float c0 = b0, c1 = b1, a1 = minusA1;
    float hx1 = x1, hy0 = y0;
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float y = c0 * x + c1 * hx1 + a1 * hy0;
        hx1 = x;
        hy0 = y;
        samples[i] = y;
    }
    x1 = hx1;
    x0 = hx1;
    y0 = hy0;
}

void ZeBiquad::clear() noexcept
{
    x0 = x1 = x2 = 0.0f;
    y0 = y1 = y2 = 0.0f;
}
