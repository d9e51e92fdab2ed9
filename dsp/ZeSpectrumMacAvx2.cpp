/*
 * Adds the products of the input spectra and the response spectra to the accumulator using AVX2
 * and FMA instructions, 32 bins per pass. A scalar loop first sums bin 0's two real values, DC and
 * Nyquist. The vector pass then treats bin 0 as complex like every other bin, and the scalar sums
 * overwrite that result at the end. The public ZeSpectrumMacAvx2::accumulate only forwards to the
 * namespaced function, so the only code built for AVX2 is inside zeSpectrumAvx2.
 */
#include "dsp/ZeSpectrumMacAvx2.h"

#include <immintrin.h>

// Applies the AVX2 and FMA instruction set to each function it marks, leaving the rest of the file
// at the baseline.
#define ZE_AVX2 __attribute__ ((target ("avx2,fma")))

namespace zeSpectrumAvx2
{
namespace
{
ZE_AVX2 void accumulate (const ZeSpectrumMac::Run& run) noexcept
{
    const int half = run.size / 2;
    const int last = run.first + run.count;
    float* const sumRe = run.sum;
    float* const sumIm = run.sum + half;

    // Bin 0 holds DC and Nyquist, two real values: summed apart and written over the complex
    // result at the end.
    float dc = sumRe[0];
    float nyquist = sumIm[0];
    for (int k = run.first; k < last; ++k)
    {
        int slot = run.newest - k;
        while (slot < 0)
            slot += run.slots;
        const float* x = run.inputs + (long) slot * run.size;
        const float* h = run.responses + (long) k * run.size;
        dc += x[0] * h[0];
        nyquist += x[half] * h[half];
    }

    // There is no tail loop: size is a multiple of 64, so half is a multiple of 32. Since sumIm =
    // sum + half, it also stays on the 32-byte boundary that the aligned loads need.
    for (int bin = 0; bin < half; bin += 32)
    {
        __m256 re0 = _mm256_load_ps (sumRe + bin), re1 = _mm256_load_ps (sumRe + bin + 8);
        __m256 re2 = _mm256_load_ps (sumRe + bin + 16), re3 = _mm256_load_ps (sumRe + bin + 24);
        __m256 im0 = _mm256_load_ps (sumIm + bin), im1 = _mm256_load_ps (sumIm + bin + 8);
        __m256 im2 = _mm256_load_ps (sumIm + bin + 16), im3 = _mm256_load_ps (sumIm + bin + 24);

        // The slot steps down by one per partition and wraps from 0 to slots - 1. For example,
        // with newest 1, first 0 and slots 4, the partitions read slots 1, 0, 3 and 2.
        int slot = run.newest - run.first;
        while (slot < 0)
            slot += run.slots;

        for (int k = run.first; k < last; ++k)
        {
            const float* xRe = run.inputs + (long) slot * run.size + bin;
            const float* xIm = xRe + half;
            const float* hRe = run.responses + (long) k * run.size + bin;
            const float* hIm = hRe + half;
            slot = slot == 0 ? run.slots - 1 : slot - 1;

// This is (a + ib)(c + id) added to the sums: re += ac - bd and im += ad + bc. The fnmadd
// subtracts b·d from re + a·c.
#define ZE_COMPLEX_MAC(re, im, offset)                                                              \
    {                                                                                               \
        const __m256 a = _mm256_load_ps (xRe + offset), b = _mm256_load_ps (xIm + offset);         \
        const __m256 c = _mm256_load_ps (hRe + offset), d = _mm256_load_ps (hIm + offset);         \
        re = _mm256_fnmadd_ps (b, d, _mm256_fmadd_ps (a, c, re));                                   \
        im = _mm256_fmadd_ps (b, c, _mm256_fmadd_ps (a, d, im));                                    \
    }
            ZE_COMPLEX_MAC (re0, im0, 0)
            ZE_COMPLEX_MAC (re1, im1, 8)
            ZE_COMPLEX_MAC (re2, im2, 16)
            ZE_COMPLEX_MAC (re3, im3, 24)
#undef ZE_COMPLEX_MAC
        }

        _mm256_store_ps (sumRe + bin, re0);
        _mm256_store_ps (sumRe + bin + 8, re1);
        _mm256_store_ps (sumRe + bin + 16, re2);
        _mm256_store_ps (sumRe + bin + 24, re3);
        _mm256_store_ps (sumIm + bin, im0);
        _mm256_store_ps (sumIm + bin + 8, im1);
        _mm256_store_ps (sumIm + bin + 16, im2);
        _mm256_store_ps (sumIm + bin + 24, im3);
    }

    // Puts the separate real sums back over bin 0's complex result.
    sumRe[0] = dc;
    sumIm[0] = nyquist;
}
} // namespace
} // namespace zeSpectrumAvx2

void ZeSpectrumMacAvx2::accumulate (const ZeSpectrumMac::Run& run) noexcept
{
    zeSpectrumAvx2::accumulate (run);
}
