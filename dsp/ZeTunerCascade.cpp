#include "dsp/ZeTunerCascade.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

namespace
{
// JUCE's filter snaps its state to zero below this magnitude at the end of every stretch.
constexpr float snapLevel = 1.0e-8f;

inline __m128 shiftInLane (__m128 values, __m128 previousRegister) noexcept
{
    // Lanes move up by one; lane 0 takes the last lane of the register before.
    const __m128i up = _mm_slli_si128 (_mm_castps_si128 (values), 4);
    const __m128i carried = _mm_srli_si128 (_mm_castps_si128 (previousRegister), 12);
    return _mm_castsi128_ps (_mm_or_si128 (up, carried));
}

inline __m128 shiftInSample (__m128 values, float sample) noexcept
{
    const __m128 up = _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (values), 4));
    return _mm_move_ss (up, _mm_set_ss (sample));
}

inline __m128 select (__m128 mask, __m128 ifSet, __m128 otherwise) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, otherwise));
}

inline __m128 snap (__m128 v) noexcept
{
    const __m128 keep = _mm_or_ps (_mm_cmplt_ps (v, _mm_set1_ps (-snapLevel)), _mm_cmpgt_ps (v, _mm_set1_ps (snapLevel)));
    return _mm_and_ps (v, keep);
}
} // namespace

void ZeTunerCascade::setSections (const std::vector<Coefficients>& sections)
{
    sectionCount = static_cast<int> (sections.size());
    passes.clear();

    for (size_t first = 0; first < sections.size(); first += sectionsPerPass)
    {
        const int count = static_cast<int> (std::min<size_t> (sectionsPerPass, sections.size() - first));
        Pass pass {};
        pass.registers = (count + 3) / 4;
        const int lanes = 4 * pass.registers;
        const int padding = lanes - count;

        for (int lane = 0; lane < sectionsPerPass; ++lane)
        {
            Coefficients c;
            if (lane < padding)
                c.b0 = 1.0f;
            else if (lane < lanes)
                c = sections[first + (size_t) (lane - padding)];

            pass.b0[lane] = c.b0;
            pass.b1[lane] = c.b1;
            pass.b2[lane] = c.b2;
            pass.a1[lane] = c.a1;
            pass.a2[lane] = c.a2;
        }
        passes.push_back (pass);
    }

    clear();
}

void ZeTunerCascade::clear() noexcept
{
    for (auto& pass : passes)
    {
        std::fill (std::begin (pass.lv1), std::end (pass.lv1), 0.0f);
        std::fill (std::begin (pass.lv2), std::end (pass.lv2), 0.0f);
    }
}

void ZeTunerCascade::process (const float* input, float* output, int count) noexcept
{
    if (count <= 0)
        return;

    if (passes.empty())
    {
        std::copy (input, input + count, output);
        return;
    }

    const float* from = input;
    for (auto& pass : passes)
    {
        switch (pass.registers)
        {
            case 1: run<1> (pass, from, output, count); break;
            case 2: run<2> (pass, from, output, count); break;
            case 3: run<3> (pass, from, output, count); break;
            default: run<4> (pass, from, output, count); break;
        }
        // Later passes filter in place: a step writes the output of a sample it read lanes ago.
        from = output;
    }
}

template <int registers>
void ZeTunerCascade::run (Pass& pass, const float* input, float* output, int count) noexcept
{
    constexpr int lanes = 4 * registers;
    constexpr auto n = static_cast<std::size_t> (registers);

    __m128 b0[n], b1[n], b2[n], a1[n], a2[n];
    __m128 lv1[n], lv2[n], y[n];
    __m128i laneIndex[n];
    for (int r = 0; r < registers; ++r)
    {
        b0[r] = _mm_load_ps (pass.b0 + 4 * r);
        b1[r] = _mm_load_ps (pass.b1 + 4 * r);
        b2[r] = _mm_load_ps (pass.b2 + 4 * r);
        a1[r] = _mm_load_ps (pass.a1 + 4 * r);
        a2[r] = _mm_load_ps (pass.a2 + 4 * r);
        lv1[r] = _mm_load_ps (pass.lv1 + 4 * r);
        lv2[r] = _mm_load_ps (pass.lv2 + 4 * r);
        // What a lane gave at the step before the first never reaches a lane that is working.
        y[r] = _mm_setzero_ps();
        laneIndex[r] = _mm_setr_epi32 (4 * r, 4 * r + 1, 4 * r + 2, 4 * r + 3);
    }

    // At step t lane k works on sample t - k. While the skew fills and drains, the lanes without
    // a sample of this stretch keep their states.
    auto step = [&] (int t, bool partial) noexcept
    {
        __m128 x[n];
        x[0] = shiftInSample (y[0], t < count ? input[t] : 0.0f);
        for (int r = 1; r < registers; ++r)
            x[r] = shiftInLane (y[r], y[r - 1]);

        const __m128i ahead = _mm_set1_epi32 (t);
        for (int r = 0; r < registers; ++r)
        {
            // The scalar filter's own order: y = x b0 + lv1; lv1 = x b1 - y a1 + lv2; lv2 = x b2 - y a2.
            const __m128 out = _mm_add_ps (_mm_mul_ps (x[r], b0[r]), lv1[r]);
            const __m128 next1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x[r], b1[r]), _mm_mul_ps (out, a1[r])), lv2[r]);
            const __m128 next2 = _mm_sub_ps (_mm_mul_ps (x[r], b2[r]), _mm_mul_ps (out, a2[r]));
            y[r] = out;

            if (partial)
            {
                // Lane k holds a sample of this stretch when 0 <= t - k < count.
                const __m128i sample = _mm_sub_epi32 (ahead, laneIndex[r]);
                const __m128 working = _mm_castsi128_ps (_mm_and_si128 (_mm_cmpgt_epi32 (sample, _mm_set1_epi32 (-1)),
                                                                        _mm_cmplt_epi32 (sample, _mm_set1_epi32 (count))));
                lv1[r] = select (working, next1, lv1[r]);
                lv2[r] = select (working, next2, lv2[r]);
            }
            else
            {
                lv1[r] = next1;
                lv2[r] = next2;
            }
        }

        const int done = t - (lanes - 1);
        if (done >= 0 && done < count)
            output[done] = _mm_cvtss_f32 (_mm_shuffle_ps (y[registers - 1], y[registers - 1], _MM_SHUFFLE (3, 3, 3, 3)));
    };

    // Steps [lanes - 1, count) have every lane working.
    const int steps = count + lanes - 1;
    int t = 0;
    for (; t < lanes - 1; ++t)
        step (t, true);
    for (; t < count; ++t)
        step (t, false);
    for (; t < steps; ++t)
        step (t, true);

    for (int r = 0; r < registers; ++r)
    {
        _mm_store_ps (pass.lv1 + 4 * r, snap (lv1[r]));
        _mm_store_ps (pass.lv2 + 4 * r, snap (lv2[r]));
    }
}
