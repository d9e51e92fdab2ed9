#include "dsp/ZeDelayLine.h"

#include <emmintrin.h>

#include <algorithm>

ZeDelayLine::ZeDelayLine (int sizeInSamples)
    : buffer (static_cast<size_t> (sizeInSamples), 0.0f),
      size (sizeInSamples),
      maxDelay (sizeInSamples - 1)
{
}

void ZeDelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePosition = 0;
    readPosition = 0;
}

void ZeDelayLine::readRun (const float* delays, float* out, int count) const noexcept
{
    // Four rounds at a time: the clamp, the split into integer and fraction, the positions and
    // the blend as read() does them, lane by lane; only the eight loads are scalar.
    const float* const data = buffer.data();
    const __m128 zero = _mm_setzero_ps();
    const __m128 longest = _mm_set1_ps (static_cast<float> (maxDelay));
    const __m128i sizes = _mm_set1_epi32 (size);
    const __m128i lastIndex = _mm_set1_epi32 (size - 1);
    const __m128i one = _mm_set1_epi32 (1);
    const __m128i steps = _mm_setr_epi32 (0, 1, 2, 3);

    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // The read positions of these rounds, stepped down and wrapped from 0 to size - 1. i
        // stays below the size (the caller's delays are), so one addition wraps them.
        __m128i position = _mm_sub_epi32 (_mm_set1_epi32 (readPosition - i), steps);
        position = _mm_add_epi32 (position, _mm_and_si128 (_mm_cmplt_epi32 (position, _mm_setzero_si128()), sizes));

        // d > 0 ? min (d, maxDelay) : 0, so that a NaN reads at 0 as in read().
        const __m128 d0 = _mm_loadu_ps (delays + i);
        const __m128 d = _mm_and_ps (_mm_cmpgt_ps (d0, zero), _mm_min_ps (d0, longest));
        const __m128i whole = _mm_cvttps_epi32 (d);
        const __m128 part = _mm_sub_ps (d, _mm_cvtepi32_ps (whole));

        __m128i p0 = _mm_add_epi32 (position, whole);
        __m128i p1 = _mm_add_epi32 (p0, one);
        p0 = _mm_sub_epi32 (p0, _mm_and_si128 (_mm_cmpgt_epi32 (p0, lastIndex), sizes));
        p1 = _mm_sub_epi32 (p1, _mm_and_si128 (_mm_cmpgt_epi32 (p1, lastIndex), sizes));

        alignas (16) int first[4], second[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (first), p0);
        _mm_store_si128 (reinterpret_cast<__m128i*> (second), p1);
        const __m128 a = _mm_setr_ps (data[first[0]], data[first[1]], data[first[2]], data[first[3]]);
        const __m128 b = _mm_setr_ps (data[second[0]], data[second[1]], data[second[2]], data[second[3]]);
        _mm_storeu_ps (out + i, _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), part)));
    }

    for (; i < count; ++i)
    {
        const float d0 = delays[i];
        const float d = d0 > 0.0f ? (d0 < static_cast<float> (maxDelay) ? d0 : static_cast<float> (maxDelay)) : 0.0f;
        const int whole = static_cast<int> (d);
        const float part = d - static_cast<float> (whole);
        int position = readPosition - i;
        position = position < 0 ? position + size : position;
        int p0 = position + whole;
        int p1 = p0 + 1;
        p0 = p0 >= size ? p0 - size : p0;
        p1 = p1 >= size ? p1 - size : p1;
        out[i] = data[p0] + (data[p1] - data[p0]) * part;
    }
}

void ZeDelayLine::stepReadBy (int count) noexcept
{
    readPosition -= count % size;
    if (readPosition < 0)
        readPosition += size;
}

void ZeDelayLine::writeRun (const float* x, int count) noexcept
{
    float* const data = buffer.data();
    for (int i = 0; i < count; ++i)
    {
        data[writePosition] = x[i];
        writePosition = writePosition == 0 ? size - 1 : writePosition - 1;
    }
}
