/*
 * Tests the reverb stage bound to three atomic parameter values: on, spill-over and level. The
 * level set at prepare comes from the bound raw value. A later change reaches the core only at the
 * next process call. The spill-over switch alone, with the stage off, starts neither spilling over
 * nor the timer.
 */
#include "dsp/ZeReverb_I.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

TEST (ZeReverb_I, LevelComesFromTheRawValueAndChangesAtTheNextBlock)
{
    std::atomic<float> isOn { 1.0f }, isSpillOverOn { 0.0f }, level { 0.5f };
    auto stage = std::make_unique<ZeReverb_I>();
    stage->bind ({ &isOn, &isSpillOverOn, &level });
    stage->prepare (48000.0);
    // Raw level 0.5 gives wet 0.35 and -0.9275 dB, the same as in the reverb's gain law.
    EXPECT_FLOAT_EQ (stage->core.wet, 0.35f);
    EXPECT_NEAR (20.0 * std::log10 (stage->core.outputGain), -0.9275, 1.0e-4);

    // The listener gets 1.0 while the bound atomic still holds 0.5.
    stage->parameterChanged ("reverbLevel", 1.0f);
    EXPECT_FLOAT_EQ (stage->core.wet, 0.35f); // nothing written from the listener's thread

    float l = 0.0f, r = 0.0f;
    // A one-sample block is enough to apply the new level.
    stage->process (&l, &r, 1);
    EXPECT_FLOAT_EQ (stage->core.wet, 0.7f);
    EXPECT_NEAR (20.0 * std::log10 (stage->core.outputGain), -1.855, 1.0e-4);
}

TEST (ZeReverb_I, SpillOverSwitchAloneDoesNothing)
{
    std::atomic<float> isOn { 0.0f }, isSpillOverOn { 1.0f }, level { 0.5f };
    auto stage = std::make_unique<ZeReverb_I>();
    stage->bind ({ &isOn, &isSpillOverOn, &level });
    // isOn is 0, so turning spill-over on must start nothing.
    stage->parameterChanged ("isReverbSpillOverOn", 1.0f);
    EXPECT_FALSE (stage->isSpillingOver());
    EXPECT_FALSE (stage->isTimerRunning());
}
