#include "dsp/ZeLstmKernelAvx2.h"

#include <immintrin.h>

// Only the functions marked ZE_AVX2 are built for AVX2; the rest of this file, like every other
// file of the product, is x86-64 baseline code. They all live in namespace zeLstmAvx2, which
// tests/check-baseline-isa.sh allows as the one place of the binaries with AVX instructions.
#define ZE_AVX2 __attribute__ ((target ("avx2,fma")))

namespace zeLstmAvx2
{
namespace
{
constexpr int units = ZeLstmKernelAvx2::units;
constexpr int rows = ZeLstmKernelAvx2::rows;

// The rational tanh of Eigen's vectorised float kernels (a 13/6-degree interpolant, exact to a
// couple of ulps), with the clamp Eigen uses when it evaluates the polynomials with FMA: the
// smallest argument at which the interpolant reaches exactly 1. Below 0.0004 in magnitude the
// argument itself is returned. NaN propagates.
ZE_AVX2 inline __m256 tanhApprox (__m256 v) noexcept
{
    const __m256 clamp = _mm256_set1_ps (7.99881172180175781f);
    const __m256 minusClamp = _mm256_set1_ps (-7.99881172180175781f);
    const __m256 absMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));

    // min/max return their second operand when either is NaN.
    const __m256 x = _mm256_max_ps (minusClamp, _mm256_min_ps (clamp, v));
    const __m256 tiny = _mm256_cmp_ps (_mm256_and_ps (v, absMask), _mm256_set1_ps (0.0004f), _CMP_LT_OQ);
    const __m256 x2 = _mm256_mul_ps (x, x);

    __m256 p = _mm256_fmadd_ps (x2, _mm256_set1_ps (-2.76076847742355e-16f), _mm256_set1_ps (2.00018790482477e-13f));
    p = _mm256_fmadd_ps (x2, p, _mm256_set1_ps (-8.60467152213735e-11f));
    p = _mm256_fmadd_ps (x2, p, _mm256_set1_ps (5.12229709037114e-08f));
    p = _mm256_fmadd_ps (x2, p, _mm256_set1_ps (1.48572235717979e-05f));
    p = _mm256_fmadd_ps (x2, p, _mm256_set1_ps (6.37261928875436e-04f));
    p = _mm256_fmadd_ps (x2, p, _mm256_set1_ps (4.89352455891786e-03f));
    p = _mm256_mul_ps (x, p);

    __m256 q = _mm256_fmadd_ps (x2, _mm256_set1_ps (1.19825839466702e-06f), _mm256_set1_ps (1.18534705686654e-04f));
    q = _mm256_fmadd_ps (x2, q, _mm256_set1_ps (2.26843463243900e-03f));
    q = _mm256_fmadd_ps (x2, q, _mm256_set1_ps (4.89352518554385e-03f));

    return _mm256_blendv_ps (_mm256_div_ps (p, q), x, tiny);
}

// The argument was halved by the packed weights: sigmoid(2a) = 0.5 + 0.5 tanh(a).
ZE_AVX2 inline __m256 sigmoidOfHalf (__m256 a) noexcept
{
    const __m256 half = _mm256_set1_ps (0.5f);
    return _mm256_fmadd_ps (tanhApprox (a), half, half);
}

// A state of 20 values: units 0-7, 8-15 and 16-19.
struct State
{
    __m256 a, b;
    __m128 c;
};

ZE_AVX2 inline State loadState (const float* p) noexcept
{
    return { _mm256_loadu_ps (p), _mm256_loadu_ps (p + 8), _mm_loadu_ps (p + 16) };
}

ZE_AVX2 inline void storeState (float* p, const State& s) noexcept
{
    _mm256_storeu_ps (p, s.a);
    _mm256_storeu_ps (p + 8, s.b);
    _mm_storeu_ps (p + 16, s.c);
}

// older x first + newer x second.
ZE_AVX2 inline State blend (const float* first, const float* second, __m256 older, __m256 newer) noexcept
{
    return { _mm256_fmadd_ps (older, _mm256_loadu_ps (first), _mm256_mul_ps (newer, _mm256_loadu_ps (second))),
             _mm256_fmadd_ps (older, _mm256_loadu_ps (first + 8), _mm256_mul_ps (newer, _mm256_loadu_ps (second + 8))),
             _mm_fmadd_ps (_mm256_castps256_ps128 (older), _mm_loadu_ps (first + 16),
                           _mm_mul_ps (_mm256_castps256_ps128 (newer), _mm_loadu_ps (second + 16))) };
}

struct Step
{
    State cell, hidden;
};

// One network step from the given start state: gates, activations, the new cell and hidden
// state. `h` holds the start hidden state in memory, where the broadcasts read it.
ZE_AVX2 inline Step step (const float* w, const float* h, const State& cell, float sample, float conditioning) noexcept
{
    const __m256 x = _mm256_set1_ps (sample);
    const __m256 g = _mm256_set1_ps (conditioning);
    const float* biasColumn = w + (ZeLstmKernelAvx2::columns - 1) * rows;

    __m256 acc[10];
#pragma GCC unroll 10
    for (int j = 0; j < 10; ++j)
        acc[j] = _mm256_fmadd_ps (_mm256_loadu_ps (w + 8 * j), x,
                                  _mm256_fmadd_ps (_mm256_loadu_ps (w + rows + 8 * j), g,
                                                   _mm256_loadu_ps (biasColumn + 8 * j)));

#pragma GCC unroll 20
    for (int k = 0; k < units; ++k)
    {
        const __m256 hk = _mm256_broadcast_ss (h + k);
        const float* column = w + (2 + k) * rows;
#pragma GCC unroll 10
        for (int j = 0; j < 10; ++j)
            acc[j] = _mm256_fmadd_ps (_mm256_loadu_ps (column + 8 * j), hk, acc[j]);
    }

    const __m256 forget0 = sigmoidOfHalf (acc[0]), forget1 = sigmoidOfHalf (acc[1]);
    const __m256 input0 = sigmoidOfHalf (acc[2]), input1 = sigmoidOfHalf (acc[3]);
    const __m256 output0 = sigmoidOfHalf (acc[4]), output1 = sigmoidOfHalf (acc[5]);
    const __m256 candidate0 = tanhApprox (acc[6]), candidate1 = tanhApprox (acc[7]);
    const __m256 forgetInput2 = sigmoidOfHalf (acc[8]);
    // Lanes 0-3 output gate (sigmoid), lanes 4-7 candidate (tanh).
    const __m256 outputCandidate2 = _mm256_fmadd_ps (tanhApprox (acc[9]),
                                                     _mm256_setr_ps (0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f),
                                                     _mm256_setr_ps (0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f));

    const __m128 forget2 = _mm256_castps256_ps128 (forgetInput2);
    const __m128 input2 = _mm256_extractf128_ps (forgetInput2, 1);
    const __m128 output2 = _mm256_castps256_ps128 (outputCandidate2);
    const __m128 candidate2 = _mm256_extractf128_ps (outputCandidate2, 1);

    Step s;
    s.cell.a = _mm256_fmadd_ps (forget0, cell.a, _mm256_mul_ps (input0, candidate0));
    s.cell.b = _mm256_fmadd_ps (forget1, cell.b, _mm256_mul_ps (input1, candidate1));
    s.cell.c = _mm_fmadd_ps (forget2, cell.c, _mm_mul_ps (input2, candidate2));

    s.hidden.a = _mm256_mul_ps (output0, tanhApprox (s.cell.a));
    s.hidden.b = _mm256_mul_ps (output1, tanhApprox (s.cell.b));
    s.hidden.c = _mm_mul_ps (output2, _mm256_castps256_ps128 (tanhApprox (_mm256_set_m128 (s.cell.c, s.cell.c))));
    return s;
}

ZE_AVX2 inline float dense (const float* weights, float bias, const State& h) noexcept
{
    __m256 sum = _mm256_mul_ps (_mm256_loadu_ps (weights), h.a);
    sum = _mm256_fmadd_ps (_mm256_loadu_ps (weights + 8), h.b, sum);
    __m128 s = _mm_add_ps (_mm256_castps256_ps128 (sum), _mm256_extractf128_ps (sum, 1));
    s = _mm_fmadd_ps (_mm_loadu_ps (weights + 16), h.c, s);
    s = _mm_add_ps (s, _mm_movehl_ps (s, s));
    s = _mm_add_ss (s, _mm_movehdup_ps (s));
    return _mm_cvtss_f32 (s) + bias;
}

// 44.1 and 48 kHz: every step starts from the state of the step before it, which stays in
// registers (and in `h` for the broadcasts).
ZE_AVX2 void runPlain (const ZeLstmKernelAvx2::Block& b) noexcept
{
    alignas (32) float h[24] = {};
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
ZE_AVX2 void runDelayed (const ZeLstmKernelAvx2::Block& b) noexcept
{
    alignas (32) float h[24] = {};
    const __m256 older = _mm256_set1_ps (b.olderWeight);
    const __m256 newer = _mm256_set1_ps (b.newerWeight);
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

        cell = blend (cells, cells + units, older, newer);
        hidden = blend (hiddens, hiddens + units, older, newer);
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
} // namespace zeLstmAvx2

int ZeLstmKernelAvx2::layerRowOf (int packedRow) noexcept
{
    const int vector = packedRow / 8;
    const int lane = packedRow % 8;
    const int gate = vector < 8 ? vector / 2 : (vector - 8) * 2 + lane / 4;
    const int unit = vector < 8 ? (vector % 2) * 8 + lane : 16 + lane % 4;
    return gate * units + unit;
}

float ZeLstmKernelAvx2::scaleOf (int packedRow) noexcept
{
    // Layer blocks 0-2 are the sigmoid gates, block 3 the candidate.
    return layerRowOf (packedRow) < 3 * units ? 0.5f : 1.0f;
}

void ZeLstmKernelAvx2::run (const Block& block) noexcept
{
    if (block.count <= 0)
        return;

    // At 44.1 and 48 kHz the delayed-state rule is a plain LSTM.
    if (block.delaySteps == 1 && block.olderWeight == 0.0f)
        zeLstmAvx2::runPlain (block);
    else
        zeLstmAvx2::runDelayed (block);
}
