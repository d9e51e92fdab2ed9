#include "dsp/ZeTrig.h"

#include <emmintrin.h>

namespace zeTrig
{
// pi/2 in three float parts: the first two have 11 significant bits, so that q times each is
// exact for every quadrant number q below 2^13, and their sum with the third is pi/2 to 2e-15.
constexpr float halfPi1 = 1.5703125f;
constexpr float halfPi2 = 4.837512969970703125e-4f;
constexpr float halfPi3 = 7.549790126404332e-8f;
constexpr float twoOverPi = 0.63661977236758134f;

struct Reduced
{
    __m128 sine, cosine; // of the reduced angle r, |r| <= pi/4
    __m128i odd;         // all ones in the lanes of an odd quadrant
    __m128i upperHalf;   // the sign bit in the lanes of quadrants 2 and 3
};

// x = q pi/2 + r, then the Taylor series of sin r up to r^9 and of cos r up to r^10, which are
// below 2e-9 from the true values for |r| <= pi/4, far below a float's rounding.
inline Reduced reduce (__m128 x) noexcept
{
    // Rounded to the nearest quadrant (the default rounding mode). A NaN or an infinity gives
    // the integer indefinite value, and r stays NaN.
    const __m128i qi = _mm_cvtps_epi32 (_mm_mul_ps (x, _mm_set1_ps (twoOverPi)));
    const __m128 q = _mm_cvtepi32_ps (qi);
    __m128 r = _mm_sub_ps (x, _mm_mul_ps (q, _mm_set1_ps (halfPi1)));
    r = _mm_sub_ps (r, _mm_mul_ps (q, _mm_set1_ps (halfPi2)));
    r = _mm_sub_ps (r, _mm_mul_ps (q, _mm_set1_ps (halfPi3)));
    const __m128 r2 = _mm_mul_ps (r, r);

    __m128 s = _mm_set1_ps (1.0f / 362880.0f);
    s = _mm_add_ps (_mm_mul_ps (s, r2), _mm_set1_ps (-1.0f / 5040.0f));
    s = _mm_add_ps (_mm_mul_ps (s, r2), _mm_set1_ps (1.0f / 120.0f));
    s = _mm_add_ps (_mm_mul_ps (s, r2), _mm_set1_ps (-1.0f / 6.0f));
    s = _mm_add_ps (r, _mm_mul_ps (s, _mm_mul_ps (r, r2)));

    __m128 c = _mm_set1_ps (-1.0f / 3628800.0f);
    c = _mm_add_ps (_mm_mul_ps (c, r2), _mm_set1_ps (1.0f / 40320.0f));
    c = _mm_add_ps (_mm_mul_ps (c, r2), _mm_set1_ps (-1.0f / 720.0f));
    c = _mm_add_ps (_mm_mul_ps (c, r2), _mm_set1_ps (1.0f / 24.0f));
    c = _mm_add_ps (_mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (r2, _mm_set1_ps (0.5f))),
                    _mm_mul_ps (c, _mm_mul_ps (r2, r2)));

    const __m128i one = _mm_set1_epi32 (1);
    Reduced result;
    result.sine = s;
    result.cosine = c;
    result.odd = _mm_cmpeq_epi32 (_mm_and_si128 (qi, one), one);
    result.upperHalf = _mm_slli_epi32 (_mm_and_si128 (qi, _mm_set1_epi32 (2)), 30);
    return result;
}

inline __m128 select (__m128i mask, __m128 ifSet, __m128 otherwise) noexcept
{
    const __m128 m = _mm_castsi128_ps (mask);
    return _mm_or_ps (_mm_and_ps (m, ifSet), _mm_andnot_ps (m, otherwise));
}

// The reduction turns an infinity into an infinite r, whose polynomials need not come out NaN.
inline __m128 nanIfInfinite (__m128 x, __m128 result) noexcept
{
    const __m128 magnitude = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    const __m128 infinite = _mm_cmpeq_ps (magnitude, _mm_castsi128_ps (_mm_set1_epi32 (0x7f800000)));
    return _mm_or_ps (result, _mm_and_ps (infinite, _mm_castsi128_ps (_mm_set1_epi32 (0x7fc00000))));
}

// sin x: sin r, cos r, -sin r, -cos r in quadrants 0 to 3.
inline __m128 sine (__m128 x) noexcept
{
    const Reduced k = reduce (x);
    return nanIfInfinite (x, _mm_xor_ps (select (k.odd, k.cosine, k.sine), _mm_castsi128_ps (k.upperHalf)));
}

// tan x: sin r / cos r in even quadrants, -cos r / sin r in odd ones.
inline __m128 tangent (__m128 x) noexcept
{
    const Reduced k = reduce (x);
    const __m128 numerator = select (k.odd, k.cosine, k.sine);
    const __m128 denominator = select (k.odd, k.sine, k.cosine);
    const __m128 minusZero = _mm_castsi128_ps (_mm_slli_epi32 (k.odd, 31));
    return nanIfInfinite (x, _mm_xor_ps (_mm_div_ps (numerator, denominator), minusZero));
}

template <__m128 (*function) (__m128)>
void run (const float* x, float* out, int count) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (out + i, function (_mm_loadu_ps (x + i)));

    if (i < count)
    {
        float rest[4] = {};
        for (int k = 0; i + k < count; ++k)
            rest[k] = x[i + k];
        _mm_storeu_ps (rest, function (_mm_loadu_ps (rest)));
        for (int k = 0; i + k < count; ++k)
            out[i + k] = rest[k];
    }
}
} // namespace zeTrig

void ZeTrig::sine (const float* x, float* out, int count) noexcept
{
    zeTrig::run<zeTrig::sine> (x, out, count);
}

void ZeTrig::tangent (const float* x, float* out, int count) noexcept
{
    zeTrig::run<zeTrig::tangent> (x, out, count);
}
