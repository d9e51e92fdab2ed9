/*
 * Tests the stage that binds the delay to atomic parameter values and keeps a ZeDelay as its core.
 * prepare copies every setting from the bound values; parameterChanged changes nothing in the core
 * until the next process call, which then applies tempo, level, feedback, routing and voicing
 * together. The sync and spill-over switches leave the delay time alone, and the tap-tempo times
 * start from the construction moment.
 */
#include "dsp/ZeDelay_I.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
struct Raw
{
    // Each test declares raw before the stage, so the atomics whose addresses values() hands over
    // outlive the stage.
    std::atomic<float> isOn { 1.0f }, isSyncOn { 1.0f }, isDigitalAnalog { 0.0f }, isMonoStereo { 1.0f },
        isSpillOverOn { 0.0f }, level { 0.2f }, feedback { 0.25f }, division { 8.0f }, bpm { 80.0f };

    ZeDelay_I::RawValues values()
    {
        return { &isOn, &isSyncOn, &isDigitalAnalog, &isMonoStereo, &isSpillOverOn, &level, &feedback, &division, &bpm };
    }
};

void runSamples (ZeDelay_I& stage, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Blocks of one silent sample, so each call is one block and a pending listener change
        // lands at the first call.
        float l = 0.0f, r = 0.0f;
        stage.process (&l, &r, 1);
    }
}
} // namespace

TEST (ZeDelay_I, PrepareTakesEverySettingFromTheRawValues)
{
    Raw raw;
    raw.level.store (0.5f);
    raw.feedback.store (1.0f);
    raw.isDigitalAnalog.store (1.0f);
    raw.isMonoStereo.store (0.0f);
    raw.division.store (3.0f);
    raw.bpm.store (120.0f);

    auto stage = std::make_unique<ZeDelay_I>();
    stage->bind (raw.values());
    stage->prepare (48000.0);
    stage->reset();

    // Level 0.5 gives 0.2 and feedback 1 gives 0.7; division 3 is a third of a beat, and a third
    // of 0.5 s at 120 BPM is 8000 samples.
    EXPECT_FLOAT_EQ (stage->core.level, 0.2f);
    EXPECT_FLOAT_EQ (stage->core.feedback, 0.7f);
    EXPECT_TRUE (stage->core.analog);
    EXPECT_FALSE (stage->core.pingPong);
    EXPECT_FLOAT_EQ (stage->core.targetTime, 8000.0f);

    runSamples (*stage, 1);
    EXPECT_FLOAT_EQ (stage->core.currentTime, 8000.0f);
}

TEST (ZeDelay_I, ListenerChangesReachTheDelayAtItsNextBlock)
{
    Raw raw;
    auto stage = std::make_unique<ZeDelay_I>();
    stage->bind (raw.values());
    stage->prepare (48000.0);
    stage->reset();
    runSamples (*stage, 1);

    stage->parameterChanged ("delayBpm", 120.0f);
    stage->parameterChanged ("delayLevel", 1.0f);
    stage->parameterChanged ("delayFeedback", 0.5f);
    stage->parameterChanged ("isDelayMonoStereo", 0.0f);
    stage->parameterChanged ("isDelayDigitalAnalog", 1.0f);
    EXPECT_EQ (stage->core.targetTime, 36000.0f); // nothing written from the listener's thread
    // The default level (16^0.2 - 1) / 15 = 0.0494067 is still in place.
    EXPECT_NEAR (stage->core.level, (std::pow (16.0, 0.2) - 1.0) / 15.0, 1e-7);

    runSamples (*stage, 1);
    EXPECT_EQ (stage->core.targetTime, 24000.0f);
    // 120 BPM starts a 2400-step glide towards 24000, and the one processed sample takes the first
    // step.
    EXPECT_EQ (stage->core.glideStepsLeft, 2399); // one step of the 50 ms glide taken
    EXPECT_FLOAT_EQ (stage->core.level, 1.0f);
    // Feedback parameter 0.5 scales to 0.7 × 0.5.
    EXPECT_FLOAT_EQ (stage->core.feedback, 0.35f);
    EXPECT_FALSE (stage->core.pingPong);
    EXPECT_TRUE (stage->core.analog);

    // An index beyond the table takes its last entry.
    stage->parameterChanged ("delayTimeDivision", 40.0f);
    runSamples (*stage, 1);
    EXPECT_EQ (stage->core.beatMultiplier, 4.0f);
    // Index 40 clamps to 14, four beats; at 120 BPM that is 4 × 24000 = 96000 samples.
    EXPECT_EQ (stage->core.targetTime, 96000.0f);
}

TEST (ZeDelay_I, SyncAndSpillOverSwitchesLeaveTheDelayAlone)
{
    Raw raw;
    auto stage = std::make_unique<ZeDelay_I>();
    stage->bind (raw.values());
    stage->prepare (48000.0);
    stage->parameterChanged ("isDelaySyncOn", 0.0f);
    stage->parameterChanged ("isDelaySpillOverOn", 1.0f);
    runSamples (*stage, 1);
    // Sync off still leaves the time that 80 BPM and division 8 give.
    EXPECT_EQ (stage->core.targetTime, 36000.0f);
    EXPECT_FALSE (stage->isSpillingOver());
    EXPECT_FALSE (stage->isTimerRunning());
}

TEST (ZeDelay_I, TapTempoTimesStartAtZeroAndAtConstruction)
{
    const double before = juce::Time::getMillisecondCounterHiRes();
    auto stage = std::make_unique<ZeDelay_I>();
    const double after = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (stage->previousTapTime, 0.0);
    EXPECT_GE (stage->lastTapTime, before);
    EXPECT_LE (stage->lastTapTime, after);
}
