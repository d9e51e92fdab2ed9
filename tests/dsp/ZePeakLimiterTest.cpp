/*
 * Exercises a per-channel peak limiter. setup takes the sample rate, a release time in
 * milliseconds and a linear threshold. process limits one channel's buffer in place against that
 * channel's own envelope, and clearEnvelopes zeroes the envelopes again.
 */
#include "dsp/ZePeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (ZePeakLimiter, HoldsEverySampleAtTheThreshold)
{
    ZePeakLimiter limiter;
    limiter.setup (48000.0, 100.0f, 1.0f);

    std::vector<float> loud (480, 2.0f);
    limiter.process (loud.data(), 480, 0);
    for (float s : loud)
        ASSERT_FLOAT_EQ (s, 1.0f);

    // A fresh limiter is used so that the loud block's envelope, still decaying from 2, stays out
    // of the check on the quiet block.
    ZePeakLimiter fresh;
    fresh.setup (48000.0, 100.0f, 1.0f);
    std::vector<float> quiet (480, 0.5f);
    fresh.process (quiet.data(), 480, 0);
    for (float s : quiet)
        ASSERT_EQ (s, 0.5f);
}

TEST (ZePeakLimiter, NoSampleExceedsTheThresholdWithInstantAttack)
{
    ZePeakLimiter limiter;
    const float threshold = std::pow (10.0f, -0.025f);
    limiter.setup (44100.0, 300.0f, threshold);

    std::vector<float> block (4096);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 2.0f * std::sin (0.05f * (float) i) * (i % 7 == 0 ? 1.0f : 0.3f);
    limiter.process (block.data(), (int) block.size(), 1);
    for (float s : block)
        ASSERT_LE (std::abs (s), threshold * 1.000001f);
}

TEST (ZePeakLimiter, EnvelopeFallsToOnePercentInTheReleaseTime)
{
    ZePeakLimiter limiter;
    limiter.setup (48000.0, 100.0f, 1.0f);
    EXPECT_FLOAT_EQ (limiter.samplesPerMs, 48.0f);
    // 4800 samples is 100 ms at 48 samples per ms, and the coefficient raised to that power gives
    // 0.01, so a peak of 2 decays to 0.02 by the end of the block.
    EXPECT_FLOAT_EQ (limiter.releaseCoefficient, std::pow (0.01f, 1.0f / 4800.0f));

    std::vector<float> block (1 + 4800, 0.0f);
    block[0] = 2.0f;
    limiter.process (block.data(), (int) block.size(), 0);
    EXPECT_NEAR (limiter.envelope[0], 0.02f, 1e-4f);
    EXPECT_EQ (limiter.envelope[1], 0.0f);
}

TEST (ZePeakLimiter, ChannelsKeepSeparateEnvelopes)
{
    ZePeakLimiter limiter;
    limiter.setup (48000.0, 300.0f, 1.0f);
    std::vector<float> loud (64, 4.0f), quiet (64, 0.5f);
    limiter.process (loud.data(), 64, 0);
    limiter.process (quiet.data(), 64, 1);
    // Channel 1 starts from its own empty envelope, so channel 0's envelope of 4 does not reduce
    // it.
    EXPECT_EQ (quiet[0], 0.5f);
    EXPECT_FLOAT_EQ (limiter.envelope[0], 4.0f);

    limiter.clearEnvelopes();
    EXPECT_EQ (limiter.envelope[0], 0.0f);
    EXPECT_EQ (limiter.envelope[1], 0.0f);
}
