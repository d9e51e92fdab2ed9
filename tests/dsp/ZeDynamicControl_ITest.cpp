#include "dsp/ZeDynamicControl_I.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A dynamic control bound to its own raw values, without a parameter tree.
struct ControlRig
{
    ControlRig() { control.bind ({ &isOn, &balance, &smoothing }); }

    void leadFor (double seconds, double rate = 48000.0)
    {
        const auto signal = testsignals::sine (2000.0, rate, (int) (seconds * rate), 0.5f);
        for (size_t start = 0; start < signal.size(); start += 512)
            control.analyser.process (signal.data() + start, 1.0f, (int) juce::jmin<size_t> (512, signal.size() - start));
    }

    std::atomic<float> isOn { 1.0f }, balance { 0.5f }, smoothing { 0.5f };
    ZeDynamicControl_I control;
};
} // namespace

TEST (ZeDynamicControl_I, TargetsInIndexOrder)
{
    const char* expected[] = { "gain_1", "volume_1", "gain_2", "volume_2", "odDrive",
                               "odLevel", "chorusLevel", "phaserLevel", "delayLevel", "reverbLevel" };
    for (int n = 0; n < ZeDynamicControl_I::numTargets; ++n)
        EXPECT_STREQ (ZeDynamicControl_I::targetIdOf (n), expected[n]);

    ZeDynamicControl_I control;
    EXPECT_FALSE (control.isTimerRunning());
    EXPECT_FALSE (control.analyser.isEnabled());
}

TEST (ZeDynamicControl_I, ListenerStoresTargetSettings)
{
    ControlRig rig;
    auto& c = rig.control;

    c.parameterChanged ("dynRhytmVal_1", -3.0f);
    c.parameterChanged ("dynLeadVal_1", 1.0f);
    c.parameterChanged ("dynLeadVal_9", 0.5f);
    EXPECT_EQ (c.getRhythmValue (1), -3.0f);
    EXPECT_EQ (c.getLeadValue (1), 1.0f);
    EXPECT_EQ (c.getLeadValue (9), 0.5f);

    // The switch counts by its integer part; numbers outside 0 ... 9 are ignored.
    c.parameterChanged ("isDynOn_3", 0.5f);
    EXPECT_FALSE (c.isTargetEnabled (3));
    EXPECT_FALSE (c.analyser.isEnabled());
    c.parameterChanged ("isDynOn_10", 1.0f);
    c.parameterChanged ("dynLeadVal_12", 1.0f);
    EXPECT_FALSE (c.analyser.isEnabled());

    c.parameterChanged ("isDynOn_3", 1.0f);
    EXPECT_TRUE (c.isTargetEnabled (3));
    EXPECT_TRUE (c.analyser.isEnabled());

    c.parameterChanged ("isDynOn_3", 0.0f);
    EXPECT_FALSE (c.analyser.isEnabled());
}

// Every switch-on restarts the analysis, also of a further target; the reset itself waits for the
// audio thread's next block.
TEST (ZeDynamicControl_I, EnablingATargetRestartsTheAnalysis)
{
    ControlRig rig;
    rig.control.prepare (48000.0);
    rig.control.parameterChanged ("isDynOn_0", 1.0f);
    rig.leadFor (0.5);
    const float built = rig.control.analyser.getAnalysis();
    ASSERT_GT (built, 0.5f);

    rig.control.parameterChanged ("isDynOn_4", 1.0f);
    EXPECT_EQ (rig.control.analyser.getAnalysis(), 0.0f);
    EXPECT_EQ (rig.control.analyser.getLead(), 1.0f);

    rig.leadFor (0.1);
    EXPECT_LT (rig.control.analyser.getAnalysis(), built);
    EXPECT_GT (rig.control.analyser.getAnalysis(), 0.0f);
}

// Balance and smoothing reach the analyser through the audio thread.
TEST (ZeDynamicControl_I, BalanceAndSmoothingApplyAtTheNextBlock)
{
    ControlRig rig;
    rig.control.prepare (48000.0);
    rig.control.parameterChanged ("dynBal", 1.0f);
    rig.control.parameterChanged ("dynSmooth", 1.0f);
    EXPECT_EQ (rig.control.analyser.getHighWeight(), 2.75f);
    EXPECT_EQ (rig.control.analyser.getDecisionWindow(), 50400);

    float silence[8] = {};
    rig.control.analyser.process (silence, 1.0f, 8);
    EXPECT_EQ (rig.control.analyser.getHighWeight(), 3.5f);
    EXPECT_EQ (rig.control.analyser.getDecisionWindow(), 86400);
}

TEST (ZeDynamicControl_I, PrepareTakesTheRawValuesAndStartsTheTimer)
{
    ControlRig rig;
    rig.balance.store (1.0f);
    rig.smoothing.store (0.0f);
    rig.control.prepare (96000.0);

    EXPECT_EQ (rig.control.analyser.getSampleRate(), 96000.0f);
    EXPECT_EQ (rig.control.analyser.getHighWeight(), 3.5f);
    EXPECT_EQ (rig.control.analyser.getBandWindow(), 33600);
    EXPECT_EQ (rig.control.analyser.getDecisionWindow(), 28800);
    EXPECT_TRUE (rig.control.isTimerRunning());
    EXPECT_EQ (rig.control.getTimerInterval(), 33);
}

// A host may prepare on its own thread: the timer then starts on the message thread.
TEST (ZeDynamicControl_I, PrepareOffTheMessageThreadStartsTheTimerThere)
{
    ControlRig rig;
    std::thread host ([&] { rig.control.prepare (48000.0); });
    host.join();
    EXPECT_FALSE (rig.control.isTimerRunning());

    for (int waited = 0; waited < 2000 && ! rig.control.isTimerRunning(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (rig.control.isTimerRunning());
}

// A start posted for a control that is gone by then does nothing.
TEST (ZeDynamicControl_I, PostedStartOutlivedByTheControlIsHarmless)
{
    {
        ControlRig rig;
        std::thread host ([&] { rig.control.prepare (48000.0); });
        host.join();
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Without a tree there is nothing to move; the tick must still be harmless.
TEST (ZeDynamicControl_I, TickWithoutTreeDoesNothing)
{
    ControlRig rig;
    rig.control.prepare (48000.0);
    rig.control.parameterChanged ("isDynOn_1", 1.0f);
    rig.leadFor (0.2);
    rig.control.timerCallback();
    SUCCEED();
}
