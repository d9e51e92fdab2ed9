#include "dsp/ZeDelay_I.h"
#include "dsp/ZeReverb_I.h"
#include "dsp/ZeSpillOverTimer.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// The test thread is JUCE's message thread here, so switch changes made on it act on the timer at
// once; changes from other threads wait for the message loop.

namespace
{
void runMessageLoop (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A stage with its own raw parameter values, switched as the parameter tree would: the raw
// value changes first, then the listener hears of it.
struct DelayStage
{
    static constexpr const char* onId = "isDelayOn";
    static constexpr const char* spillOverId = "isDelaySpillOverOn";

    DelayStage()
    {
        stage->bind ({ &isOn, &isSyncOn, &isDigitalAnalog, &isMonoStereo, &isSpillOverOn, &level, &feedback, &division, &bpm });
        // A short time so a test hears several echoes.
        division.store (0.0f);
        bpm.store (180.0f);
    }

    float dryGain() const { return 1.0f; }
    bool holdsSignal() const
    {
        const auto& b = stage->core.leftLine.buffer;
        return std::any_of (b.begin(), b.end(), [] (float x) { return x != 0.0f; });
    }

    std::atomic<float> isOn { 0.0f }, isSyncOn { 1.0f }, isDigitalAnalog { 0.0f }, isMonoStereo { 0.0f },
        isSpillOverOn { 0.0f }, level { 0.8f }, feedback { 0.6f }, division { 8.0f }, bpm { 80.0f };
    std::unique_ptr<ZeDelay_I> stage = std::make_unique<ZeDelay_I>();
};

struct ReverbStage
{
    static constexpr const char* onId = "isReverbOn";
    static constexpr const char* spillOverId = "isReverbSpillOverOn";

    ReverbStage() { stage->bind ({ &isOn, &isSpillOverOn, &level }); }

    float dryGain() const { return stage->core.outputGain; }
    bool holdsSignal() const
    {
        const auto& line = stage->core.tankLines[0];
        return std::any_of (line.buffer.get(), line.buffer.get() + line.getBufferSize(), [] (float x) { return x != 0.0f; });
    }

    std::atomic<float> isOn { 0.0f }, isSpillOverOn { 0.0f }, level { 0.8f };
    std::unique_ptr<ZeReverb_I> stage = std::make_unique<ZeReverb_I>();
};

template <typename Traits>
class SpillOver : public ::testing::Test
{
protected:
    void setSwitch (Traits& s, const char* id, std::atomic<float>& raw, float value)
    {
        raw.store (value);
        s.stage->parameterChanged (id, value);
    }

    void switchOn (Traits& s) { setSwitch (s, Traits::onId, s.isOn, 1.0f); }
    void switchOff (Traits& s) { setSwitch (s, Traits::onId, s.isOn, 0.0f); }

    // Prepared, switched on and fed a burst, so the stage holds a tail.
    void ring (Traits& s, bool spillOver)
    {
        s.isSpillOverOn.store (spillOver ? 1.0f : 0.0f);
        s.stage->prepare (48000.0);
        s.stage->reset();
        switchOn (s);
        auto left = testsignals::noise (9600, 0.5f);
        auto right = testsignals::noise (9600, 0.5f, 2u);
        s.stage->process (left.data(), right.data(), (int) left.size());
        ASSERT_TRUE (s.holdsSignal());
    }

    static std::vector<float> process (Traits& s, std::vector<float> in)
    {
        std::vector<float> right = in;
        for (size_t start = 0; start < in.size(); start += 512)
        {
            const int n = (int) std::min<size_t> (512, in.size() - start);
            s.stage->process (in.data() + start, right.data() + start, n);
        }
        return in;
    }
};
} // namespace

using Stages = ::testing::Types<DelayStage, ReverbStage>;

struct StageNames
{
    template <typename T>
    static std::string GetName (int)
    {
        return std::is_same_v<T, DelayStage> ? "Delay" : "Reverb";
    }
};

TYPED_TEST_SUITE (SpillOver, Stages, StageNames);

TYPED_TEST (SpillOver, SwitchingOffRingsOnWithTheInputMutedUntilTheTimerFires)
{
    TypeParam a, b; // twins: same history, then different input
    this->ring (a, true);
    this->ring (b, true);

    this->switchOff (a);
    this->switchOff (b);
    EXPECT_FALSE (a.stage->isOn());
    EXPECT_TRUE (a.stage->isSpillingOver());
    EXPECT_TRUE (a.stage->isTimerRunning());

    // The tail goes on, and new input only passes dry: it reaches no line.
    const auto input = testsignals::noise (48000, 0.5f, 11u);
    const auto withInput = this->process (a, input);
    const auto silent = this->process (b, std::vector<float> (input.size(), 0.0f));
    EXPECT_GT (testsignals::rms (silent.data(), (int) silent.size()), 1.0e-3);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (withInput[i] - silent[i], input[i] * a.dryGain(), 1.0e-6f) << i;

    // 15 s later: the tail ends at once and the chain leaves the stage alone.
    a.stage->timerCallback();
    EXPECT_FALSE (a.stage->isSpillingOver());
    EXPECT_FALSE (a.stage->isTimerRunning());
}

TYPED_TEST (SpillOver, SwitchingOffWithoutSpillOverEndsTheTailAtOnce)
{
    TypeParam s;
    this->ring (s, false);
    this->switchOff (s);
    EXPECT_FALSE (s.stage->isSpillingOver());
    EXPECT_FALSE (s.stage->isTimerRunning());
}

TYPED_TEST (SpillOver, ChangingSpillOverDuringTheTailNeitherShortensNorLengthensIt)
{
    TypeParam s;
    this->ring (s, true);
    this->switchOff (s);
    this->setSwitch (s, TypeParam::spillOverId, s.isSpillOverOn, 0.0f);
    EXPECT_TRUE (s.stage->isSpillingOver());
    EXPECT_TRUE (s.stage->isTimerRunning());
    EXPECT_EQ (s.stage->getTimerInterval(), ZeSpillOverTimer::tailMilliseconds);
}

TYPED_TEST (SpillOver, SwitchingOnDuringTheTailClearsItBeforeTheNextBlock)
{
    TypeParam s;
    this->ring (s, true);
    this->switchOff (s);
    this->switchOn (s);
    EXPECT_FALSE (s.stage->isSpillingOver());
    EXPECT_FALSE (s.stage->isTimerRunning());

    // The clear is only asked for here; the audio thread carries it out when it runs the stage.
    EXPECT_TRUE (s.holdsSignal());
    const auto out = this->process (s, std::vector<float> (48000, 0.0f));
    EXPECT_LT (testsignals::peak (out.data(), (int) out.size()), 1.0e-20f);
}

TYPED_TEST (SpillOver, SwitchChangesFromAnotherThreadReachTheTimerThroughTheMessageThread)
{
    TypeParam s;
    this->ring (s, true);

    std::thread ([&] { this->switchOff (s); }).join();
    EXPECT_TRUE (s.stage->isSpillingOver()); // the flag at once, for the audio thread
    EXPECT_FALSE (s.stage->isTimerRunning());
    runMessageLoop();
    EXPECT_TRUE (s.stage->isTimerRunning());

    std::thread ([&] { this->switchOn (s); }).join();
    EXPECT_FALSE (s.stage->isSpillingOver());
    EXPECT_TRUE (s.stage->isTimerRunning());
    runMessageLoop();
    EXPECT_FALSE (s.stage->isTimerRunning());
}

TEST (ZeSpillOverTimer, ATimerForAnOlderTailDoesNotEndANewerOne)
{
    ZeSpillOverTimer timer;
    timer.switchedOff (true); // message thread: timer armed
    EXPECT_TRUE (timer.isTimerRunning());

    // On and off again elsewhere; the old timer fires before the message thread hears of it.
    std::thread ([&] {
        timer.switchedOn();
        timer.switchedOff (true);
    }).join();
    timer.timerCallback();
    EXPECT_TRUE (timer.isSpillingOver());

    // The posted update starts the timer for the new tail, which then ends it.
    runMessageLoop();
    EXPECT_TRUE (timer.isTimerRunning());
    timer.timerCallback();
    EXPECT_FALSE (timer.isSpillingOver());
}

TEST (ZeSpillOverTimer, SwitchingOffTwiceRestartsTheTail)
{
    ZeSpillOverTimer timer;
    timer.switchedOff (true);
    timer.switchedOff (true);
    EXPECT_TRUE (timer.isTimerRunning());
    timer.timerCallback();
    EXPECT_FALSE (timer.isSpillingOver());
}

// The pending update must not reach the destroyed object, nor a new one built in its memory: the
// successor here waits for a wake-up of its own (which does nothing), so only a stray update
// would start its timer.
TEST (ZeSpillOverTimer, AStageDestroyedWithAPostedChangeIsNeverCalledBack)
{
    alignas (ZeSpillOverTimer) unsigned char storage[sizeof (ZeSpillOverTimer)];

    auto* gone = new (storage) ZeSpillOverTimer();
    std::thread ([&] { gone->switchedOff (true); }).join();
    EXPECT_FALSE (gone->isTimerRunning());
    gone->~ZeSpillOverTimer();

    auto* successor = new (storage) ZeSpillOverTimer();
    successor->setWakeUp ([] {});
    std::thread ([&] { successor->switchedOff (true); }).join();
    ASSERT_TRUE (successor->isSpillingOver());

    runMessageLoop();
    EXPECT_FALSE (successor->isTimerRunning());
    successor->~ZeSpillOverTimer();
}
