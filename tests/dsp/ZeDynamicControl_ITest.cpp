#include "dsp/ZeDynamicControl_I.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>

namespace
{
// A host's view of the ten targets: a parameter tree holding them with their own ranges.
struct TargetsProcessor : juce::AudioProcessor
{
    TargetsProcessor() : tree (*this, nullptr, "STATE", makeLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (int n = 0; n < ZeDynamicControl_I::numTargets; ++n)
        {
            const bool volume = n == 1 || n == 3;
            // Continuous ranges, so a value set is read back unrounded.
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ZeDynamicControl_I::targetIdOf (n), 1 },
                                                                     ZeDynamicControl_I::targetIdOf (n),
                                                                     juce::NormalisableRange<float> (volume ? -12.0f : 0.0f, volume ? 12.0f : 1.0f),
                                                                     0.0f));
        }
        return layout;
    }

    float value (int n) const { return tree.getRawParameterValue (ZeDynamicControl_I::targetIdOf (n))->load(); }

    const juce::String getName() const override { return "targets"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};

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

// A start posted for a control that is gone by then does nothing: a new control built in the same
// memory before the message arrives is not the one it was meant for, and its timer stays off.
TEST (ZeDynamicControl_I, PostedStartOutlivedByTheControlIsHarmless)
{
    alignas (ZeDynamicControl_I) unsigned char storage[sizeof (ZeDynamicControl_I)];
    std::atomic<float> isOn { 1.0f }, balance { 0.5f }, smoothing { 0.5f };

    auto* gone = new (storage) ZeDynamicControl_I();
    gone->bind ({ &isOn, &balance, &smoothing });
    std::thread host ([&] { gone->prepare (48000.0); });
    host.join();
    gone->~ZeDynamicControl_I();

    auto* successor = new (storage) ZeDynamicControl_I();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (successor->isTimerRunning());
    successor->~ZeDynamicControl_I();
}

// Without a tree there is nothing to move: the tick leaves the analysis and every setting as they
// were. The same tick with a tree sets the target to its point between rhythm and lead.
TEST (ZeDynamicControl_I, TickWithoutTreeDoesNothing)
{
    TargetsProcessor host;
    ControlRig rig;
    rig.control.prepare (48000.0);
    rig.control.parameterChanged ("dynRhytmVal_1", -3.0f);
    rig.control.parameterChanged ("dynLeadVal_1", 1.0f);
    rig.control.parameterChanged ("isDynOn_1", 1.0f);
    rig.leadFor (0.2);

    const float analysis = rig.control.analyser.getAnalysis();
    ASSERT_GT (analysis, 0.1f);
    rig.control.timerCallback();
    EXPECT_EQ (rig.control.analyser.getAnalysis(), analysis);
    EXPECT_EQ (rig.control.analyser.getLead(), 1.0f);
    EXPECT_TRUE (rig.control.isTargetEnabled (1));
    EXPECT_EQ (rig.control.getRhythmValue (1), -3.0f);
    EXPECT_EQ (rig.control.getLeadValue (1), 1.0f);
    for (int n = 0; n < ZeDynamicControl_I::numTargets; ++n)
        EXPECT_EQ (host.value (n), 0.0f) << ZeDynamicControl_I::targetIdOf (n);

    rig.control.setParameterTree (host.tree);
    rig.control.timerCallback();
    EXPECT_NEAR (host.value (1), -3.0f + 4.0f * analysis, 1e-4f);
    EXPECT_EQ (host.value (0), 0.0f);
}
