#include "dsp/ZeLstmKernelAvx512.h"

#include <immintrin.h>

// Only the functions marked ZE_AVX512 are built for AVX-512; the rest of this file, like every
// other file of the product, is x86-64 baseline code. They all live in namespace zeLstmAvx512,
// which tests/check-baseline-isa.sh allows, beside the AVX2 kernel's, as a place of the binaries
// with AVX instructions.
#define ZE_AVX512 __attribute__ ((target ("avx512f,avx512vl,avx2,fma")))

namespace zeLstmAvx512
{
namespace
{
constexpr int units = ZeLstmKernelAvx2::units;
constexpr int rows = ZeLstmKernelAvx2::rows;
constexpr int columns = ZeLstmKernelAvx2::columns;

// The AVX2 kernel's rational tanh (see there), with its numerator evaluated by Estrin's scheme
// instead of Horner's: three dependent multiply-adds after x^2 instead of six.
ZE_AVX512 inline __m512 tanhApprox (__m512 v) noexcept
{
    const __m512 clamp = _mm512_set1_ps (7.99881172180175781f);
    const __m512 minusClamp = _mm512_set1_ps (-7.99881172180175781f);

    // min/max return their second operand when either is NaN.
    const __m512 x = _mm512_max_ps (minusClamp, _mm512_min_ps (clamp, v));
    const __mmask16 tiny = _mm512_cmp_ps_mask (_mm512_abs_ps (v), _mm512_set1_ps (0.0004f), _CMP_LT_OQ);
    const __m512 y = _mm512_mul_ps (x, x);
    const __m512 y2 = _mm512_mul_ps (y, y);
    const __m512 y4 = _mm512_mul_ps (y2, y2);

    const __m512 p01 = _mm512_fmadd_ps (y, _mm512_set1_ps (6.37261928875436e-04f), _mm512_set1_ps (4.89352455891786e-03f));
    const __m512 p23 = _mm512_fmadd_ps (y, _mm512_set1_ps (5.12229709037114e-08f), _mm512_set1_ps (1.48572235717979e-05f));
    const __m512 p45 = _mm512_fmadd_ps (y, _mm512_set1_ps (2.00018790482477e-13f), _mm512_set1_ps (-8.60467152213735e-11f));
    const __m512 p456 = _mm512_fmadd_ps (y2, _mm512_set1_ps (-2.76076847742355e-16f), p45);
    const __m512 p0123 = _mm512_fmadd_ps (y2, p23, p01);
    const __m512 p = _mm512_mul_ps (x, _mm512_fmadd_ps (y4, p456, p0123));

    const __m512 q01 = _mm512_fmadd_ps (y, _mm512_set1_ps (2.26843463243900e-03f), _mm512_set1_ps (4.89352518554385e-03f));
    const __m512 q23 = _mm512_fmadd_ps (y, _mm512_set1_ps (1.19825839466702e-06f), _mm512_set1_ps (1.18534705686654e-04f));
    const __m512 q = _mm512_fmadd_ps (y2, q23, q01);

    return _mm512_mask_blend_ps (tiny, _mm512_div_ps (p, q), x);
}

// The argument was halved by the packed weights: sigmoid(2a) = 0.5 + 0.5 tanh(a).
ZE_AVX512 inline __m512 sigmoidOfHalf (__m512 a) noexcept
{
    const __m512 half = _mm512_set1_ps (0.5f);
    return _mm512_fmadd_ps (tanhApprox (a), half, half);
}

// A state of 20 values: units 0-15 and 16-19.
struct State
{
    __m512 a;
    __m128 b;
};

ZE_AVX512 inline State loadState (const float* p) noexcept
{
    return { _mm512_loadu_ps (p), _mm_loadu_ps (p + 16) };
}

ZE_AVX512 inline void storeState (float* p, const State& s) noexcept
{
    _mm512_storeu_ps (p, s.a);
    _mm_storeu_ps (p + 16, s.b);
}

// older x first + newer x second.
ZE_AVX512 inline State blend (const float* first, const float* second, float older, float newer) noexcept
{
    const __m512 o = _mm512_set1_ps (older), n = _mm512_set1_ps (newer);
    return { _mm512_fmadd_ps (o, _mm512_loadu_ps (first), _mm512_mul_ps (n, _mm512_loadu_ps (second))),
             _mm_fmadd_ps (_mm512_castps512_ps128 (o), _mm_loadu_ps (first + 16),
                           _mm_mul_ps (_mm512_castps512_ps128 (n), _mm_loadu_ps (second + 16))) };
}

struct Step
{
    State cell, hidden;
};

// One network step from the given start state. `h` holds the start hidden state in memory, where
// the broadcasts read it.
ZE_AVX512 inline Step step (const float* w, const float* h, const State& cell, float sample, float conditioning) noexcept
{
    const __m512 x = _mm512_set1_ps (sample);
    const __m512 g = _mm512_set1_ps (conditioning);
    const float* biasColumn = w + (columns - 1) * rows;

    // Five 16-lane gate vectors, each summed in four parts: the first part starts from the
    // sample, conditioning and bias terms, the hidden units go round the four in turn.
    constexpr int parts = 4;
    __m512 acc[5][parts];
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j)
    {
        acc[j][0] = _mm512_fmadd_ps (_mm512_loadu_ps (w + 16 * j), x,
                                     _mm512_fmadd_ps (_mm512_loadu_ps (w + rows + 16 * j), g,
                                                      _mm512_loadu_ps (biasColumn + 16 * j)));
        for (int s = 1; s < parts; ++s)
            acc[j][s] = _mm512_setzero_ps();
    }

#pragma GCC unroll 20
    for (int k = 0; k < units; ++k)
    {
        const __m512 hk = _mm512_set1_ps (h[k]);
        const float* column = w + (2 + k) * rows;
#pragma GCC unroll 5
        for (int j = 0; j < 5; ++j)
            acc[j][k % parts] = _mm512_fmadd_ps (_mm512_loadu_ps (column + 16 * j), hk, acc[j][k % parts]);
    }

    __m512 sum[5];
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j)
        sum[j] = _mm512_add_ps (_mm512_add_ps (acc[j][0], acc[j][1]), _mm512_add_ps (acc[j][2], acc[j][3]));

    const __m512 forget = sigmoidOfHalf (sum[0]);
    const __m512 input = sigmoidOfHalf (sum[1]);
    const __m512 output = sigmoidOfHalf (sum[2]);
    const __m512 candidate = tanhApprox (sum[3]);
    // Units 16-19: lanes 0-3 forget, 4-7 input, 8-11 output (sigmoid), 12-15 candidate (tanh).
    const __m512 rest = _mm512_fmadd_ps (tanhApprox (sum[4]),
                                         _mm512_setr_ps (0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                                                         0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f),
                                         _mm512_setr_ps (0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                                                         0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f));
    const __m128 forget2 = _mm512_castps512_ps128 (rest);
    const __m128 input2 = _mm512_extractf32x4_ps (rest, 1);
    const __m128 output2 = _mm512_extractf32x4_ps (rest, 2);
    const __m128 candidate2 = _mm512_extractf32x4_ps (rest, 3);

    Step s;
    s.cell.a = _mm512_fmadd_ps (forget, cell.a, _mm512_mul_ps (input, candidate));
    s.cell.b = _mm_fmadd_ps (forget2, cell.b, _mm_mul_ps (input2, candidate2));
    s.hidden.a = _mm512_mul_ps (output, tanhApprox (s.cell.a));
    s.hidden.b = _mm_mul_ps (output2, _mm512_castps512_ps128 (tanhApprox (_mm512_castps128_ps512 (s.cell.b))));
    return s;
}

ZE_AVX512 inline float dense (const float* weights, float bias, const State& h) noexcept
{
    const __m512 products = _mm512_mul_ps (_mm512_loadu_ps (weights), h.a);
    const __m256 upper = _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (products), 1));
    __m256 s8 = _mm256_add_ps (_mm512_castps512_ps256 (products), upper);
    __m128 s = _mm_add_ps (_mm256_castps256_ps128 (s8), _mm256_extractf128_ps (s8, 1));
    s = _mm_fmadd_ps (_mm_loadu_ps (weights + 16), h.b, s);
    s = _mm_add_ps (s, _mm_movehl_ps (s, s));
    s = _mm_add_ss (s, _mm_movehdup_ps (s));
    return _mm_cvtss_f32 (s) + bias;
}

// 44.1 and 48 kHz: every step starts from the state of the step before it.
ZE_AVX512 void runPlain (const ZeLstmKernelAvx512::Block& b) noexcept
{
    alignas (64) float h[32] = {};
    State cell = loadState (b.cell);
    State hidden = loadState (b.hidden);
    storeState (h, hidden);

    for (int i = 0; i < b.count; ++i)
    {
        const Step s = step (b.weights, h, cell, b.samples[i], b.conditioning[i]);
        cell = s.cell;
        hidden = s.hidden;
        storeState (h, hidden);
        b.outputs[i] = dense (b.denseWeights, b.denseBias, hidden);
    }

    storeState (b.cell, cell);
    storeState (b.hidden, hidden);
    // Every record holds the newest state, as after a step of the general rule.
    for (int r = 0; r <= b.delaySteps; ++r)
    {
        storeState (b.delayedCells + r * units, cell);
        storeState (b.delayedHiddens + r * units, hidden);
    }
}

// Higher rates: each step's new state goes into the newest record, the next step starts from a
// blend of the two oldest records, and the records move down by one.
ZE_AVX512 void runDelayed (const ZeLstmKernelAvx512::Block& b) noexcept
{
    alignas (64) float h[32] = {};
    const int d = b.delaySteps;
    float* const cells = b.delayedCells;
    float* const hiddens = b.delayedHiddens;

    State cell = loadState (b.cell);
    State hidden = loadState (b.hidden);
    storeState (h, hidden);

    for (int i = 0; i < b.count; ++i)
    {
        const Step s = step (b.weights, h, cell, b.samples[i], b.conditioning[i]);
        storeState (cells + d * units, s.cell);
        storeState (hiddens + d * units, s.hidden);

        cell = blend (cells, cells + units, b.olderWeight, b.newerWeight);
        hidden = blend (hiddens, hiddens + units, b.olderWeight, b.newerWeight);
        storeState (h, hidden);

        for (int r = 0; r < d; ++r)
        {
            storeState (cells + r * units, loadState (cells + (r + 1) * units));
            storeState (hiddens + r * units, loadState (hiddens + (r + 1) * units));
        }

        b.outputs[i] = dense (b.denseWeights, b.denseBias, hidden);
    }

    storeState (b.cell, cell);
    storeState (b.hidden, hidden);
}
} // namespace
} // namespace zeLstmAvx512

void ZeLstmKernelAvx512::run (const Block& block) noexcept
{
    if (block.count <= 0)
        return;

    // At 44.1 and 48 kHz the delayed-state rule is a plain LSTM.
    if (block.delaySteps == 1 && block.olderWeight == 0.0f)
        zeLstmAvx512::runPlain (block);
    else
        zeLstmAvx512::runDelayed (block);
}
