#include "dsp/ZePhaser.h"

#include "dsp/ZeTrig.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float sweepAtFullDepth = 1400.0f;

// The sweep and the coefficients are worked out a stretch of samples ahead, on the stack.
constexpr int sweepStretch = 64;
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

void ZePhaser::coefficients (float centre, const float* sweep, float* g, int count) const noexcept
{
    // The same sums and products as allPassCoefficient, with the tangents taken a stretch at a time.
    for (int i = 0; i < count; ++i)
        g[i] = (centre + sweep[i]) * halfRadiansPerHz;
    ZeTrig::tangent (g, g, count);
    for (int i = 0; i < count; ++i)
        g[i] = (1.0f - g[i]) / (1.0f + g[i]);
}

void ZePhaser::processMono (float* samples, int count) noexcept
{
    processChains<false> (samples, nullptr, count);
}

void ZePhaser::processStereo (float* leftSamples, float* rightSamples, int count) noexcept
{
    processChains<true> (leftSamples, rightSamples, count);
}

template <bool stereo>
void ZePhaser::processChains (float* leftSamples, float* rightSamples, int count) noexcept
{
    float sweep[sweepStretch], gLeft[sweepStretch], gRight[sweepStretch] = {};

    // The chains side by side in the lanes 0 (left) and 1 (right) of SSE registers, their states
    // held there for the whole call: the same operations as one chain after the other, so the
    // same results. Mono runs the left chain alone.
    __m128 x1[numStages], y1[numStages];
    for (int k = 0; k < numStages; ++k)
    {
        x1[k] = _mm_setr_ps (left.x1[(size_t) k], stereo ? right.x1[(size_t) k] : 0.0f, 0.0f, 0.0f);
        y1[k] = _mm_setr_ps (left.y1[(size_t) k], stereo ? right.y1[(size_t) k] : 0.0f, 0.0f, 0.0f);
    }
    const __m128 levels = _mm_set1_ps (level);
    const __m128 compensation = _mm_set1_ps (compensationGain);

    for (int start = 0; start < count; start += sweepStretch)
    {
        const int n = std::min (sweepStretch, count - start);
        lfo.nextBlock (sweep, n);
        coefficients (leftCentre, sweep, gLeft, n);
        if constexpr (stereo)
            coefficients (rightCentre, sweep, gRight, n);

        float* const l = leftSamples + start;
        float* const r = stereo ? rightSamples + start : nullptr;
        for (int i = 0; i < n; ++i)
        {
            const __m128 x = stereo ? _mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)) : _mm_load_ss (l + i);
            const __m128 g = stereo ? _mm_unpacklo_ps (_mm_load_ss (gLeft + i), _mm_load_ss (gRight + i)) : _mm_load_ss (gLeft + i);
            __m128 h = x;
            for (int k = 0; k < numStages; ++k)
            {
                const __m128 y = _mm_sub_ps (_mm_mul_ps (g, _mm_add_ps (h, y1[k])), x1[k]);
                x1[k] = h;
                y1[k] = y;
                h = y;
            }
            const __m128 out = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (h, levels), x), compensation);
            _mm_store_ss (l + i, out);
            if constexpr (stereo)
                _mm_store_ss (r + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
        }
        left.coefficient = gLeft[n - 1];
        if constexpr (stereo)
            right.coefficient = gRight[n - 1];
    }

    const auto lane1 = [] (__m128 v) { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); };
    for (int k = 0; k < numStages; ++k)
    {
        left.x1[(size_t) k] = _mm_cvtss_f32 (x1[k]);
        left.y1[(size_t) k] = _mm_cvtss_f32 (y1[k]);
        if constexpr (stereo)
        {
            right.x1[(size_t) k] = lane1 (x1[k]);
            right.y1[(size_t) k] = lane1 (y1[k]);
        }
    }
}
