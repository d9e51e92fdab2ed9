#include "processor/ZeParameterLayout.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double leadHz = 2000.0;
constexpr double rhythmHz = 100.0;

float rawValue (ZePluginAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Plays a tone through the whole processor in blocks of `block` samples.
void play (ZePluginAudioProcessor& processor, double frequency, double seconds, double rate, int block = 512)
{
    const int length = (int) (seconds * rate);
    const auto signal = testsignals::sine (frequency, rate, length, 0.5f);
    juce::AudioBuffer<float> buffer (2, block);
    for (int start = 0; start < length; start += block)
    {
        const int n = juce::jmin (block, length - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, signal.data() + start, n);
        buffer.copyFrom (1, 0, signal.data() + start, n);
        harness::processBlock (processor, buffer);
    }
}

// Long enough for a steady decision to fill the default windows (0.45 s + 1.05 s).
constexpr double settle = 1.6;

// Records the host-facing events of one parameter index.
struct HostEvents : juce::AudioProcessorListener
{
    explicit HostEvents (int watchedIndex) : index (watchedIndex) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override
    {
        if (i == index)
            events.push_back ("change");
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            events.push_back ("begin");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            events.push_back ("end");
    }

    int index;
    std::vector<std::string> events;
};

// Runs the message loop until the parameter reaches the value (or a minute has passed, which only
// stops a broken build from hanging), so a loaded machine only waits longer.
float runTimerUntil (ZePluginAudioProcessor& processor, const juce::String& id, float target)
{
    for (int waited = 0; waited < 60000 && std::abs (rawValue (processor, id) - target) > 0.01f; waited += 20)
        harness::runMessageLoop (20);
    return rawValue (processor, id);
}

int parameterIndexOf (ZePluginAudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
                return p->getParameterIndex();
    return -1;
}
} // namespace

//==================================================================================================
class DynamicControlRates : public ::testing::TestWithParam<double> {};

// Lead playing moves every enabled target to its lead value, rhythm playing to its rhythm value;
// targets that are not enabled keep theirs.
TEST_P (DynamicControlRates, PlayingMovesEnabledTargets)
{
    const double rate = GetParam();
    using namespace ZeDynamicTargetRanges;

    ZePluginAudioProcessor processor;
    for (int n : { 0, 1, 6, 9 })
        harness::setParameter (processor, "isDynOn_" + juce::String (n), 1.0f);
    processor.prepareToPlay (rate, 512);

    play (processor, leadHz, settle, rate);
    processor.dynamicControl.timerCallback();
    for (int n : { 0, 1, 6, 9 })
        EXPECT_NEAR (rawValue (processor, ZeDynamicControl_I::targetIdOf (n)), leadDefaults[n], 1e-3) << n;
    EXPECT_EQ (rawValue (processor, "gain_2"), processor.apvts.getParameter ("gain_2")->convertFrom0to1 (
                                                   processor.apvts.getParameter ("gain_2")->getDefaultValue()));

    play (processor, rhythmHz, settle, rate);
    processor.dynamicControl.timerCallback();
    for (int n : { 0, 1, 6, 9 })
        EXPECT_NEAR (rawValue (processor, ZeDynamicControl_I::targetIdOf (n)), rhythmDefaults[n], 1e-3) << n;
}

// The timer started by prepareToPlay runs on the message loop.
TEST_P (DynamicControlRates, TimerRunsOnTheMessageLoop)
{
    const double rate = GetParam();
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isDynOn_1", 1.0f);
    harness::setParameter (processor, "dynRhytmVal_1", -6.0f);
    harness::setParameter (processor, "dynLeadVal_1", 6.0f);
    processor.prepareToPlay (rate, 256);
    ASSERT_TRUE (processor.dynamicControl.isTimerRunning());

    play (processor, leadHz, settle, rate, 256);
    EXPECT_NEAR (runTimerUntil (processor, "volume_1", 6.0f), 6.0f, 0.01f);

    play (processor, rhythmHz, settle, rate, 256);
    EXPECT_NEAR (runTimerUntil (processor, "volume_1", -6.0f), -6.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Rates, DynamicControlRates, ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0));

//==================================================================================================
// The volumes are set through the normalised value of their -12 ... 12 dB range.
TEST (DynamicControl, VolumeIsNormalisedOverItsRange)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isDynOn_3", 1.0f);
    harness::setParameter (processor, "dynRhytmVal_3", -3.0f);
    harness::setParameter (processor, "dynLeadVal_3", 1.0f);
    processor.prepareToPlay (48000.0, 512);

    // A share somewhere between rhythm and lead.
    play (processor, rhythmHz, settle, 48000.0);
    play (processor, leadHz, 0.25, 48000.0);
    const float a = processor.dynamicControl.analyser.getAnalysis();
    ASSERT_GT (a, 0.2f);
    ASSERT_LT (a, 0.8f);

    processor.dynamicControl.timerCallback();

    // The parameter keeps its 0.01 dB steps.
    const float expected = -3.0f + 4.0f * a;
    const float volume = rawValue (processor, "volume_2");
    EXPECT_NEAR (volume, expected, 0.005f + 1e-5f);
    EXPECT_NEAR (processor.apvts.getParameter ("volume_2")->getValue(), (volume + 12.0f) / 24.0f, 1e-6);
}

// Each tick is a complete gesture: begin, change, end, as a host records a user's move.
TEST (DynamicControl, EachTickIsAHostGesture)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isDynOn_5", 1.0f);
    processor.prepareToPlay (48000.0, 512);
    play (processor, leadHz, 0.2, 48000.0);

    HostEvents host (parameterIndexOf (processor, "odLevel"));
    ASSERT_GE (host.index, 0);
    processor.juce::AudioProcessor::addListener (&host);
    processor.dynamicControl.timerCallback();
    processor.dynamicControl.timerCallback();
    processor.juce::AudioProcessor::removeListener (&host);

    // The second tick sets the parameter again even where the value has not moved.
    const std::vector<std::string> expected { "begin", "change", "end", "begin", "change", "end" };
    EXPECT_EQ (host.events, expected);
}

// With the master switch off the analysis stands still and the timer changes nothing.
TEST (DynamicControl, MasterSwitchOffFreezesEverything)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isDynOn_0", 1.0f);
    processor.prepareToPlay (48000.0, 512);
    play (processor, leadHz, 0.3, 48000.0);
    const float share = processor.dynamicControl.analyser.getAnalysis();
    ASSERT_GT (share, 0.3f);

    harness::setParameter (processor, "isDynControlOn", 0.0f);
    harness::setParameter (processor, "gain_1", 0.4f);
    play (processor, rhythmHz, settle, 48000.0);
    EXPECT_EQ (processor.dynamicControl.analyser.getAnalysis(), share);

    processor.dynamicControl.timerCallback();
    harness::runMessageLoop (80);
    EXPECT_FLOAT_EQ (rawValue (processor, "gain_1"), 0.4f);
}

// With every target off the analyser does no work and the timer changes nothing.
TEST (DynamicControl, AllTargetsOffDoNothing)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (processor.dynamicControl.analyser.isEnabled());

    harness::setParameter (processor, "gain_1", 0.4f);
    play (processor, leadHz, settle, 48000.0);
    EXPECT_EQ (processor.dynamicControl.analyser.getAnalysis(), 0.0f);

    processor.dynamicControl.timerCallback();
    EXPECT_FLOAT_EQ (rawValue (processor, "gain_1"), 0.4f);

    // Switching the last target off again stops the work where it stands.
    harness::setParameter (processor, "isDynOn_0", 1.0f);
    play (processor, leadHz, 0.3, 48000.0);
    harness::setParameter (processor, "isDynOn_0", 0.0f);
    harness::setParameter (processor, "gain_1", 0.4f);
    processor.dynamicControl.timerCallback();
    EXPECT_FLOAT_EQ (rawValue (processor, "gain_1"), 0.4f);
}

// prepareToPlay takes the target settings from the tree and clears the analysis on every call.
TEST (DynamicControl, PrepareReadsTargetsAndClears)
{
    ZePluginAudioProcessor processor;
    processor.dynamicControl.parameterChanged ("isDynOn_2", 1.0f); // stale: the tree says off
    harness::setParameter (processor, "isDynOn_7", 1.0f);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (processor.dynamicControl.isTargetEnabled (2));
    EXPECT_TRUE (processor.dynamicControl.isTargetEnabled (7));

    play (processor, leadHz, 0.3, 48000.0);
    ASSERT_GT (processor.dynamicControl.analyser.getAnalysis(), 0.3f);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.dynamicControl.analyser.getAnalysis(), 0.0f);
}

// A new smoothing through the parameter takes effect at the next block with fresh windows.
TEST (DynamicControl, SmoothingChangeRestartsAtTheNextBlock)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isDynOn_0", 1.0f);
    processor.prepareToPlay (48000.0, 512);
    play (processor, leadHz, settle, 48000.0);
    ASSERT_GT (processor.dynamicControl.analyser.getAnalysis(), 0.99f);

    harness::setParameter (processor, "dynSmooth", 0.0f);
    play (processor, rhythmHz, 0.8, 48000.0);
    EXPECT_EQ (processor.dynamicControl.analyser.getDecisionWindow(), 14400);
    EXPECT_LT (processor.dynamicControl.analyser.getAnalysis(), 0.01f);
}
