#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// How far an estimate lies from a frequency, in cents ("no pitch" and 0 lie far away).
double centsOff (double estimate, double frequency)
{
    return estimate > 0.0 ? 1200.0 * std::log2 (estimate / frequency) : 1.0e6;
}

// The detector's measured accuracy on a pure tone below 340 Hz is 0.4 cents at any rate.
constexpr double toleranceCents = 0.5;

// Plays a tone through the whole processor; returns the peak of each output channel.
std::pair<float, float> play (ZePluginAudioProcessor& processor, double frequency, double seconds, double rate, int block = 512)
{
    const int length = (int) (seconds * rate);
    const auto signal = testsignals::sine (frequency, rate, length, 0.5f);
    juce::AudioBuffer<float> buffer (2, block);
    float left = 0.0f, right = 0.0f;
    for (int start = 0; start < length; start += block)
    {
        const int n = juce::jmin (block, length - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, signal.data() + start, n);
        buffer.copyFrom (1, 0, signal.data() + start, n);
        harness::processBlock (processor, buffer);
        left = juce::jmax (left, buffer.getMagnitude (0, 0, n));
        right = juce::jmax (right, buffer.getMagnitude (1, 0, n));
    }
    return { left, right };
}
} // namespace

struct TunerPageCase
{
    float page;
    bool muted;
    bool analyses;
    bool silent;
};

class TunerPath : public ::testing::TestWithParam<std::tuple<double, TunerPageCase>> {};

// The tuner runs first in the chain: on its page (integer part 0) it analyses and, with muting on,
// silences both output channels; elsewhere the block passes untouched.
TEST_P (TunerPath, PageAndMuting)
{
    const double rate = std::get<0> (GetParam());
    const auto& c = std::get<1> (GetParam());

    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isTunerMuted", c.muted ? 1.0f : 0.0f);
    harness::setParameter (processor, "fxVisible", c.page);
    processor.prepareToPlay (rate, 480);
    EXPECT_EQ (processor.tuner.isActive(), c.analyses);

    const auto [left, right] = play (processor, 146.83, 0.6, rate, 480);
    if (c.silent)
    {
        EXPECT_EQ (left, 0.0f);
        EXPECT_EQ (right, 0.0f);
    }
    else
    {
        EXPECT_NEAR (left, 0.5f, 1e-3f);
        EXPECT_NEAR (right, 0.5f, 1e-3f);
    }

    if (c.analyses)
        EXPECT_NEAR (centsOff (processor.tuner.detectedFrequency(), 146.83), 0.0, toleranceCents);
    else
        EXPECT_EQ (processor.tuner.detectedFrequency(), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Rates, TunerPath, ::testing::Combine (
    ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
    ::testing::Values (TunerPageCase { 0.0f, true, true, true },
                       TunerPageCase { 0.0f, false, true, false },
                       TunerPageCase { 0.5f, true, true, true },
                       TunerPageCase { 1.0f, true, false, false })));

// Leaving the page stops the analysis; the estimate keeps its last value; coming back clears and
// analyses again.
TEST (TunerPath, LeavingThePageKeepsTheEstimate)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isTunerMuted", 0.0f);
    harness::setParameter (processor, "fxVisible", 0.0f);
    processor.prepareToPlay (48000.0, 512);

    play (processor, 110.0, 0.5, 48000.0);
    EXPECT_NEAR (centsOff (processor.tuner.detectedFrequency(), 110.0), 0.0, toleranceCents);

    harness::setParameter (processor, "fxVisible", 2.0f);
    play (processor, 196.0, 0.5, 48000.0);
    EXPECT_NEAR (centsOff (processor.tuner.detectedFrequency(), 110.0), 0.0, toleranceCents);

    harness::setParameter (processor, "fxVisible", 0.0f);
    play (processor, 196.0, 0.5, 48000.0);
    EXPECT_NEAR (centsOff (processor.tuner.detectedFrequency(), 196.0), 0.0, toleranceCents);
}

// The full reset after a NaN leaves the tuner alone.
TEST (TunerPath, FullResetKeepsTheEstimate)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isTunerMuted", 0.0f);
    harness::setParameter (processor, "fxVisible", 0.0f);
    processor.prepareToPlay (48000.0, 512);
    play (processor, 110.0, 0.5, 48000.0);
    const double estimate = processor.tuner.detectedFrequency();
    ASSERT_NEAR (centsOff (estimate, 110.0), 0.0, toleranceCents);

    processor.resetDspState();
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.tuner.detectedFrequency(), estimate);
}
