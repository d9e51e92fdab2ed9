/*
 * Checks ZeLfo, which returns depth times the sine of its phase and then advances the phase by an
 * increment set from frequency and sample rate. The tests cover the default 440 Hz at 48 kHz,
 * keeping the phase within one turn, recomputing the increment when the rate changes, and that
 * nextBlock and the static nextBlocks follow exactly the phases of repeated next() calls, leaving
 * phase and value where single steps would.
 */
#include "dsp/ZeLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (ZeLfo, StartsAt440HzAndReadsThePhaseBeforeTheStep)
{
    ZeLfo lfo;
    EXPECT_FLOAT_EQ (lfo.twoPi, 6.2831855f);
    EXPECT_FLOAT_EQ (lfo.phaseIncrement, lfo.twoPi * 440.0f / 48000.0f);

    lfo.depth = 3.0f;
    // The phase starts at 0 and the sine is taken before the step, so the first output is 0
    // whatever the depth.
    EXPECT_EQ (lfo.next(), 0.0f);
    EXPECT_FLOAT_EQ (lfo.value, 0.0f);
    EXPECT_FLOAT_EQ (lfo.next(), 3.0f * std::sin (lfo.phaseIncrement));
}

TEST (ZeLfo, PhaseWrapsIntoOneTurn)
{
    ZeLfo lfo;
    lfo.setSampleRate (1000.0f);
    lfo.setFrequency (250.0f); // a quarter turn per sample
    for (int i = 0; i < 10; ++i)
    {
        lfo.next();
        // At a quarter turn per step the phase reaches a whole turn every four steps, so each of
        // those must be wrapped back below twoPi.
        ASSERT_GE (lfo.phase, 0.0f);
        ASSERT_LT (lfo.phase, lfo.twoPi);
    }

    // One period later the value repeats.
    ZeLfo a;
    a.setSampleRate (48000.0f);
    a.setFrequency (1.0f);
    const float first = a.next();
    // At 1 Hz and 48 kHz, 48000 steps make exactly one period, so the next call reads the same
    // phase as the first.
    for (int i = 1; i < 48000; ++i)
        a.next();
    EXPECT_NEAR (a.next(), first, 1e-2f); // float phase accumulation drifts slightly
}

TEST (ZeLfo, SampleRateChangeRecomputesTheIncrement)
{
    ZeLfo lfo;
    lfo.setFrequency (2.0f);
    lfo.setSampleRate (96000.0f);
    // The increment is frequency times twoPi over the rate, here 2 × 6.2831855 / 96000, about
    // 1.309e-4 radians per sample.
    EXPECT_FLOAT_EQ (lfo.phaseIncrement, 2.0f * lfo.twoPi / 96000.0f);
}

TEST (ZeLfo, BlocksFollowTheSamePhasesAsSingleSteps)
{
    // Blocks of every length from 1 to 70 against next(): the same phase sums, so the same
    // phases to the last bit, and sines within a unit in the last place times the depth.
    for (const float rate : { 48000.0f, 8000.0f })
    {
        ZeLfo single, blocked;
        for (auto* lfo : { &single, &blocked })
        {
            lfo->setSampleRate (rate);
            lfo->setFrequency (3.3f);
            lfo->depth = 25.92f;
        }

        std::vector<float> values (70);
        // The blocks of 1 to 70 samples add up to 2485 samples per rate, so any phase error would
        // build up over many block boundaries.
        for (int count = 1; count <= 70; ++count)
        {
            blocked.nextBlock (values.data(), count);
            for (int i = 0; i < count; ++i)
            {
                const float expected = single.next();
                // 25.92 × 1.2e-7 is about 3.1e-6, one unit in the last place of a unit sine scaled
                // by the depth.
                ASSERT_NEAR (values[(size_t) i], expected, 25.92f * 1.2e-7f) << count << " " << i;
            }
            ASSERT_EQ (blocked.phase, single.phase) << count;
            ASSERT_EQ (blocked.value, values[(size_t) count - 1]);
        }
    }
}

TEST (ZeLfo, SeveralBlocksAtOnceMatchOneByOne)
{
    ZeLfo a[3], b[3];
    for (int k = 0; k < 3; ++k)
    {
        for (auto* lfo : { &a[k], &b[k] })
        {
            lfo->setFrequency (0.7f * (float) (k + 1));
            lfo->depth = 10.0f * (float) (k + 1);
            // Starting phases of 1, 2 and 3 radians with different frequencies keep the three
            // oscillators out of step, so outputs swapped between them would show.
            lfo->phase = 1.0f + (float) k;
        }
    }

    std::vector<float> together[3], apart[3];
    for (int k = 0; k < 3; ++k)
    {
        together[k].resize (37);
        apart[k].resize (37);
        b[k].nextBlock (apart[k].data(), 37);
    }
    ZeLfo* const lfos[3] = { &a[0], &a[1], &a[2] };
    float* const out[3] = { together[0].data(), together[1].data(), together[2].data() };
    ZeLfo::nextBlocks (lfos, out, 37);

    for (int k = 0; k < 3; ++k)
    {
        // Comparing float vectors with == demands equal values at every sample, not just
        // closeness.
        EXPECT_EQ (together[k], apart[k]) << k;
        EXPECT_EQ (a[k].phase, b[k].phase) << k;
    }
}
