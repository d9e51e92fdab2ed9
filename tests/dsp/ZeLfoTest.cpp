#include "dsp/ZeLfo.h"

#include <gtest/gtest.h>

TEST (ZeLfo, StartsAt440HzAndReadsThePhaseBeforeTheStep)
{
    ZeLfo lfo;
    EXPECT_FLOAT_EQ (lfo.twoPi, 6.2831855f);
    EXPECT_FLOAT_EQ (lfo.phaseIncrement, lfo.twoPi * 440.0f / 48000.0f);

    lfo.depth = 3.0f;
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
        ASSERT_GE (lfo.phase, 0.0f);
        ASSERT_LT (lfo.phase, lfo.twoPi);
    }

    // One period later the value repeats.
    ZeLfo a;
    a.setSampleRate (48000.0f);
    a.setFrequency (1.0f);
    const float first = a.next();
    for (int i = 1; i < 48000; ++i)
        a.next();
    EXPECT_NEAR (a.next(), first, 1e-2f); // float phase accumulation drifts slightly
}

TEST (ZeLfo, SampleRateChangeRecomputesTheIncrement)
{
    ZeLfo lfo;
    lfo.setFrequency (2.0f);
    lfo.setSampleRate (96000.0f);
    EXPECT_FLOAT_EQ (lfo.phaseIncrement, 2.0f * lfo.twoPi / 96000.0f);
}
