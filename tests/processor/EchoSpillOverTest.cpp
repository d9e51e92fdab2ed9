#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The delay and the reverb switched through the real parameter tree, running in the chain.

namespace
{
constexpr int blockSize = 512;

// The chain takes its first input channel; returns the left output.
std::vector<float> play (ZePluginAudioProcessor& processor, const std::vector<float>& input, std::vector<float>* right = nullptr)
{
    std::vector<float> out (input.size());
    if (right != nullptr)
        right->resize (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        const int n = (int) std::min<size_t> (blockSize, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        buffer.copyFrom (0, 0, input.data() + start, n);
        harness::processBlock (processor, buffer);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) start);
        if (right != nullptr)
            std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, right->begin() + (long) start);
    }
    return out;
}

struct StageCase
{
    const char* onId;
    const char* spillOverId;
    std::function<ZeSpillOverTimer& (ZePluginAudioProcessor&)> tail;
    std::function<float (ZePluginAudioProcessor&)> dryGain;
};

StageCase delayCase()
{
    return { "isDelayOn", "isDelaySpillOverOn", [] (ZePluginAudioProcessor& p) -> ZeSpillOverTimer& { return p.delay; },
             [] (ZePluginAudioProcessor&) { return 1.0f; } };
}

StageCase reverbCase()
{
    return { "isReverbOn", "isReverbSpillOverOn", [] (ZePluginAudioProcessor& p) -> ZeSpillOverTimer& { return p.reverb; },
             [] (ZePluginAudioProcessor& p) { return p.reverb.core.outputGain; } };
}

struct Run
{
    std::vector<float> duringTail, afterTail;
    float dryGain = 1.0f;
    bool spillingOver = false, timerRunning = false, spillingAfterTimer = true;
};

// A processor plays a burst with the stage on, the stage is switched off with spill-over on, and
// `tailInput` plays while the tail rings; then the 15 s timer fires and `tailInput` plays again.
Run playSwitchedOff (const StageCase& c, const std::vector<float>& tailInput)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    harness::setParameter (processor, c.spillOverId, 1.0f);
    harness::setParameter (processor, c.onId, 1.0f);

    play (processor, testsignals::noise (24000, 0.5f));
    harness::setParameter (processor, c.onId, 0.0f);

    Run run;
    run.spillingOver = c.tail (processor).isSpillingOver();
    run.timerRunning = c.tail (processor).isTimerRunning();
    run.dryGain = c.dryGain (processor);
    run.duringTail = play (processor, tailInput);

    c.tail (processor).timerCallback(); // 15 s later
    run.spillingAfterTimer = c.tail (processor).isSpillingOver();
    run.afterTail = play (processor, tailInput);
    return run;
}

enum class Stage
{
    delay,
    reverb
};

class EchoSpillOver : public ::testing::TestWithParam<Stage>
{
};
} // namespace

TEST_P (EchoSpillOver, SwitchedOffTheTailRingsWithTheInputMutedThenStops)
{
    const auto c = GetParam() == Stage::delay ? delayCase() : reverbCase();
    const auto input = testsignals::noise (48000, 0.5f, 5u);

    // Twins with the same history: one hears new input after the switch-off, one silence.
    const auto fed = playSwitchedOff (c, input);
    const auto silent = playSwitchedOff (c, std::vector<float> (input.size(), 0.0f));

    EXPECT_TRUE (fed.spillingOver);
    EXPECT_TRUE (fed.timerRunning);

    // The tail still sounds...
    EXPECT_GT (testsignals::rms (silent.duringTail.data(), (int) input.size()), 1.0e-3);
    // ...and the new input only passes dry: none of it reaches the stage's lines.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (fed.duringTail[i] - silent.duringTail[i], input[i] * fed.dryGain, 1.0e-6f) << i;

    // Once the timer fires the stage stops at once: the dry signal passes untouched.
    EXPECT_FALSE (fed.spillingAfterTimer);
    EXPECT_EQ (fed.afterTail, input);
    EXPECT_EQ (testsignals::peak (silent.afterTail.data(), (int) input.size()), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Stages, EchoSpillOver, ::testing::Values (Stage::delay, Stage::reverb),
                          [] (const auto& info) { return info.param == Stage::delay ? "Delay" : "Reverb"; });

TEST (EchoSpillOver, DelayEchoesOfTheDefaultSettingsInTheChain)
{
    // Defaults: 80 BPM, one beat, ping-pong, level 0.2, feedback 0.25.
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    harness::setParameter (processor, "isDelayOn", 1.0f);

    std::vector<float> right;
    const auto left = play (processor, testsignals::impulse (3 * 36000 + 100), &right);
    const float level = 0.0494f;
    EXPECT_EQ (left[0], 1.0f);
    EXPECT_NEAR (left[36000], level, 1.0e-4f);
    EXPECT_NEAR (right[72000], level, 1.0e-4f);
    EXPECT_NEAR (left[108000], level * 0.175f, 1.0e-5f);
    EXPECT_EQ (left[35999], 0.0f);
    EXPECT_EQ (right[36000], 0.0f);
}

TEST (EchoSpillOver, SwitchedOffWithoutSpillOverTheTailStopsAtOnce)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    harness::setParameter (processor, "isDelayOn", 1.0f);
    harness::setParameter (processor, "isReverbOn", 1.0f);
    play (processor, testsignals::noise (24000, 0.5f));

    harness::setParameter (processor, "isDelayOn", 0.0f);
    harness::setParameter (processor, "isReverbOn", 0.0f);
    EXPECT_FALSE (processor.delay.isSpillingOver());
    EXPECT_FALSE (processor.reverb.isSpillingOver());
    const auto input = testsignals::noise (48000, 0.5f, 3u);
    EXPECT_EQ (play (processor, input), input);
}
