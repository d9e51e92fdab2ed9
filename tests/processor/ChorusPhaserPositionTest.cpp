// The chorus and the phaser in the chain, through the real parameter layout: which position runs
// where, and what the switches do to the state.

#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using harness::processBlock;

namespace
{
// 40 blocks of 256 give 10240 samples, about 0.21 s at 48 kHz.
constexpr int blockSize = 256;
constexpr int numBlocks = 40;

// Values the layout cannot produce (positions above 2) are written straight into the raw value.
void setPosition (ZePluginAudioProcessor& processor, const char* id, float value)
{
    // Positions of 2 or less go through the parameter's own setter. Larger ones bypass its range
    // by storing directly into the atomic raw value the processor reads.
    if (value <= 2.0f)
        harness::setParameter (processor, id, value);
    else
        processor.apvts.getRawParameterValue (id)->store (value);
}

float raw (ZePluginAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// A 196 Hz sine at 0.4 plus a 1318.5 Hz sine at 0.2, always at 48 kHz, so the peak stays below
// 0.6.
std::vector<float> guitarLike (int n)
{
    auto x = testsignals::sine (196.0, 48000.0, n, 0.4f);
    const auto y = testsignals::sine (1318.5, 48000.0, n, 0.2f);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] += y[(size_t) i];
    return x;
}

struct PositionCase
{
    // A position of zero or more is truncated to an integer when modelled below.
    float chorus; // < 0: off
    float phaser; // < 0: off
};

// Lets gtest print each case readably in its output.
std::ostream& operator<< (std::ostream& os, const PositionCase& c)
{
    return os << "chorus " << c.chorus << ", phaser " << c.phaser;
}

class ChorusPhaserPosition : public ::testing::TestWithParam<PositionCase>
{
};
} // namespace

TEST_P (ChorusPhaserPosition, RunsWhereThePositionSays)
{
    const auto c = GetParam();
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    if (c.chorus >= 0.0f)
    {
        harness::setParameter (processor, "isChorusOn", 1.0f);
        setPosition (processor, "isChorusMonoStereo", c.chorus);
    }
    if (c.phaser >= 0.0f)
    {
        harness::setParameter (processor, "isPhaserOn", 1.0f);
        setPosition (processor, "isPhaserMonoStereo", c.phaser);
    }

    // The same stages by hand, with the layout's default settings: position 0 and 1 (the other
    // stages between them are off) on the first channel, phaser before chorus; then the copy to
    // stereo; then position 2. Other positions run nothing.
    ZeChorus chorus;
    // The reference stages get the processor's current raw values, so both use the layout's
    // default level, rate and depth.
    chorus.prepare (48000.0);
    chorus.setLevel (raw (processor, "chorusLevel"));
    chorus.setRate (raw (processor, "chorusRate"));
    chorus.setDepth (raw (processor, "chorusDepth"));
    ZePhaser phaser;
    phaser.prepare (48000.0);
    phaser.setLevel (raw (processor, "phaserLevel"));
    phaser.setRate (raw (processor, "phaserRate"));
    phaser.setDepth (raw (processor, "phaserDepth"));

    const int n = blockSize * numBlocks;
    const auto input = guitarLike (n);
    auto left = input;
    // Truncation makes 1.7 and 1.99 run at position 1. Position 3 matches neither the loop below
    // nor 2, so that stage does nothing and the expected output is the dry input on both channels.
    const int chorusAt = c.chorus >= 0.0f ? (int) c.chorus : -1, phaserAt = c.phaser >= 0.0f ? (int) c.phaser : -1;
    for (int position : { 0, 1 })
    {
        if (phaserAt == position)
            phaser.processMono (left.data(), n);
        if (chorusAt == position)
            chorus.processMono (left.data(), n);
    }
    // Right starts as a copy of the mono result, so stages at positions 0 and 1 reach both
    // channels alike.
    auto right = left;
    if (phaserAt == 2)
        phaser.processStereo (left.data(), right.data(), n);
    if (chorusAt == 2)
        chorus.processStereo (left.data(), right.data(), n);

    // The reference processed all 10240 samples in one call, while the processor gets 40 separate
    // blocks. A match within 1e-6 shows that block boundaries carry the stage state unchanged.
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.copyFrom (0, 0, input.data() + b * blockSize, blockSize);
        buffer.clear (1, 0, blockSize); // only the first input channel reaches the chain
        processBlock (processor, buffer);
        for (int i = 0; i < blockSize; ++i)
        {
            const size_t at = (size_t) (b * blockSize + i);
            // For example, block 3, sample 5 is reference index 3 × 256 + 5 = 773.
            ASSERT_NEAR (buffer.getSample (0, i), left[at], 1e-6f) << "left " << at;
            ASSERT_NEAR (buffer.getSample (1, i), right[at], 1e-6f) << "right " << at;
        }
    }
}

// Covers each stage alone at every position, fractional and out-of-range values included, plus
// both stages at the same and at different positions. In the 3, 3 case neither stage runs.
INSTANTIATE_TEST_SUITE_P (
    Positions, ChorusPhaserPosition,
    ::testing::Values (PositionCase { 0.0f, -1.0f }, PositionCase { 1.0f, -1.0f }, PositionCase { 1.7f, -1.0f },
                       PositionCase { 1.99f, -1.0f }, PositionCase { 2.0f, -1.0f }, PositionCase { 3.0f, -1.0f },
                       PositionCase { -1.0f, 0.0f }, PositionCase { -1.0f, 1.5f }, PositionCase { -1.0f, 2.0f },
                       PositionCase { -1.0f, 3.0f }, PositionCase { 0.0f, 0.0f }, PositionCase { 1.0f, 1.0f },
                       PositionCase { 2.0f, 2.0f }, PositionCase { 0.0f, 1.0f }, PositionCase { 1.0f, 0.0f },
                       PositionCase { 3.0f, 3.0f }));

namespace
{
// Pairs a stage's on-switch parameter ID with its position parameter ID.
struct Stage
{
    const char* on;
    const char* position;
};

std::ostream& operator<< (std::ostream& os, const Stage& s)
{
    return os << s.on;
}

class ChorusPhaserSwitch : public ::testing::TestWithParam<Stage>
{
};
} // namespace

TEST_P (ChorusPhaserSwitch, SwitchingOnLeavesNoStaleTail)
{
    const auto stage = GetParam();
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    harness::setParameter (processor, stage.on, 1.0f);
    harness::setParameter (processor, stage.position, 1.0f);

    auto run = [&] (const std::vector<float>& x) {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.copyFrom (0, 0, x.data(), blockSize);
        buffer.clear (1, 0, blockSize);
        processBlock (processor, buffer);
        // Returns the larger of the two channel peaks, since the stage's output may reach either
        // channel.
        return juce::jmax (buffer.getMagnitude (0, 0, blockSize), buffer.getMagnitude (1, 0, blockSize));
    };
    const std::vector<float> silence (blockSize, 0.0f);
    const auto loud = guitarLike (blockSize);

    // Four loud blocks, 1024 samples, leave the stage with a tail to carry.
    for (int b = 0; b < 4; ++b)
        run (loud);

    // Moving while on keeps the state: the tail goes on in the new place.
    harness::setParameter (processor, stage.position, 2.0f);
    // With silent input, any output above 1e-3 can only come from the tail the stage kept.
    EXPECT_GT (run (silence), 1e-3f);

    // Off and on again: the next block starts from silence.
    harness::setParameter (processor, stage.on, 0.0f);
    // One block passes with the stage off before it is switched on again.
    run (silence);
    harness::setParameter (processor, stage.on, 1.0f);
    // Exactly zero: switching the stage on clears its state, and silence goes in.
    EXPECT_EQ (run (silence), 0.0f);
}

TEST_P (ChorusPhaserSwitch, ANonFiniteSampleIsForgottenAfterItsBlock)
{
    const auto stage = GetParam();
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    harness::setParameter (processor, stage.on, 1.0f);
    harness::setParameter (processor, stage.position, 0.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    auto x = guitarLike (blockSize);
    // A NaN at sample 10 of the first channel, inside the stage's input at position 0.
    x[10] = std::numeric_limits<float>::quiet_NaN();
    buffer.copyFrom (0, 0, x.data(), blockSize);
    processBlock (processor, buffer);
    // The whole first channel of that block comes out silent, not just sample 10.
    EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.0f);

    // The stage was cleared with the rest: later blocks play, never silenced again.
    const auto clean = guitarLike (blockSize);
    for (int b = 0; b < 8; ++b)
    {
        buffer.copyFrom (0, 0, clean.data(), blockSize);
        buffer.clear (1, 0, blockSize);
        processBlock (processor, buffer);
        // Each of the eight following blocks must stay above 0.1, against an input peak below 0.6.
        ASSERT_GT (buffer.getMagnitude (0, 0, blockSize), 0.1f) << b;
    }
}

INSTANTIATE_TEST_SUITE_P (Stages, ChorusPhaserSwitch,
                          ::testing::Values (Stage { "isChorusOn", "isChorusMonoStereo" },
                                             Stage { "isPhaserOn", "isPhaserMonoStereo" }));
