/*
 * Tests of the processor's audio path, each on a fresh ZePluginAudioProcessor driven through
 * prepareToPlay and harness::processBlock. They cover when a prepare reconfigures the stages
 * rather than only resetting them, how the default switches route the first input to both outputs,
 * the gains and the peak meters, the guard that silences a non-finite or runaway block, the
 * standalone output limiter, oversized blocks and the host's tempo and transport. Expected meter
 * levels are recomputed with the local follow function, which repeats the meter rule sample by
 * sample.
 */
#include "support/FixedPlayHead.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using harness::FixedPlayHead;
using harness::processBlock;

namespace
{
// Left is a 196 Hz sine at the given amplitude and right a 1000 Hz sine at 0.25, both at 48 kHz,
// so an output equal to the left input shows that the right input was dropped.
juce::AudioBuffer<float> guitarLikeBlock (int n, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (2, n);
    const auto left = testsignals::sine (196.0, 48000.0, n, amplitude);
    const auto right = testsignals::sine (1000.0, 48000.0, n, 0.25f);
    buffer.copyFrom (0, 0, left.data(), n);
    buffer.copyFrom (1, 0, right.data(), n);
    return buffer;
}

// The meter rule run over a block from a given level.
float follow (float level, const float* samples, int n)
{
    for (int i = 0; i < n; ++i)
        level = samples[i] > level ? samples[i] : (level > 0.001f ? level * 0.99992f : 0.0f);
    return level;
}
} // namespace

TEST (AudioPath, SetUpRunsOnFirstCallAndOnlyWhenRateOrBlockChanges)
{
    ZePluginAudioProcessor processor;
    // Before any prepare the limiter is unconfigured, so a non-zero coefficient later shows that
    // configuration ran.
    EXPECT_EQ (processor.outputLimiter.releaseCoefficient, 0.0f);

    // The first call configures even with the starting values 48000 Hz and 1 sample.
    processor.prepareToPlay (48000.0, 1);
    EXPECT_GT (processor.outputLimiter.releaseCoefficient, 0.0f);

    processor.prepareToPlay (44100.0, 512);
    // 44100 Hz / 1000 = 44.1 samples per millisecond, so the rate change reconfigured the limiter.
    EXPECT_FLOAT_EQ (processor.outputLimiter.samplesPerMs, 44.1f);

    // Same integer rate, same block size: only a reset.
    processor.outputLimiter.samplesPerMs = -1.0f;
    processor.prepareToPlay (44100.4, 512);
    EXPECT_EQ (processor.outputLimiter.samplesPerMs, -1.0f);
    EXPECT_EQ (processor.lastSampleRate, 44100.0);

    // Another block size reconfigures everything, remembering the full rate.
    processor.prepareToPlay (44100.4, 256);
    // 44100.4 / 1000 = 44.1004, which shows the fractional rate is kept once a reconfiguration
    // happens.
    EXPECT_NEAR (processor.outputLimiter.samplesPerMs, 44.1004f, 1e-4f);
    EXPECT_EQ (processor.lastSampleRate, 44100.4);
    EXPECT_EQ (processor.lastBlockSize, 256);
}

TEST (AudioPath, PrepareResetsEnvelopesEveryCall)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    // Non-zero envelopes make the reset observable even though rate and block size are unchanged.
    processor.outputLimiter.envelope[0] = 3.0f;
    processor.outputLimiter.envelope[1] = 2.0f;
    processor.prepareToPlay (48000.0, 128);
    EXPECT_EQ (processor.outputLimiter.envelope[0], 0.0f);
    EXPECT_EQ (processor.outputLimiter.envelope[1], 0.0f);
}

TEST (AudioPath, DefaultSwitchesCopyTheFirstInputToBothOutputs)
{
    // A block of 1 sample is included because the first prepare also accepts that size.
    for (int blockSize : { 1, 64, 512 })
    {
        ZePluginAudioProcessor processor;
        processor.prepareToPlay (48000.0, blockSize);

        auto buffer = guitarLikeBlock (blockSize);
        juce::AudioBuffer<float> input;
        input.makeCopyOf (buffer);
        processBlock (processor, buffer);

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << i;
            ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i)) << i;
        }
        EXPECT_EQ (processor.getMeterLevel (0), processor.getMeterLevel (1));
        EXPECT_EQ (processor.getMeterLevel (2), processor.getMeterLevel (3));
        // The input meter is the follower run from zero over the left input alone.
        EXPECT_FLOAT_EQ (processor.getMeterLevel (0), follow (0.0f, input.getReadPointer (0), blockSize));
    }
}

TEST (AudioPath, GainsScaleTheChainAndMetersFollowThem)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    harness::setParameter (processor, "inputGaindB", -20.0f);
    harness::setParameter (processor, "outputGaindB", 6.0f);

    auto buffer = guitarLikeBlock (480, 0.5f);
    processBlock (processor, buffer);

    // +6 dB is 10^(6/20) = 10^0.3 ≈ 1.995, and -20 dB turns the 0.5 sine into 0.05; the input
    // meter follows the attenuated sine, and the output meter and the right output peak (≈ 0.0998)
    // follow it times the output gain.
    const float outputGain = std::pow (10.0f, 0.3f);
    auto attenuated = testsignals::sine (196.0, 48000.0, 480, 0.05f);
    EXPECT_NEAR (processor.getMeterLevel (0), follow (0.0f, attenuated.data(), 480), 1e-5f);
    for (auto& x : attenuated)
        x *= outputGain;
    EXPECT_NEAR (processor.getMeterLevel (2), follow (0.0f, attenuated.data(), 480), 1e-5f);
    EXPECT_NEAR (testsignals::peak (buffer.getReadPointer (1), 480), 0.05f * outputGain, 1e-3f);
}

TEST (AudioPath, NonFiniteOrRunawayOutputSilencesTheBlock)
{
    // A NaN, an infinity, or a finite value no signal reaches (above 1000, +60 dB): a stage that
    // runs away at a low rate gives such values long before any infinity. In the standalone
    // program the guard looks before the output limiter, which would bring a runaway value down
    // to full scale.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1000.5f, -5000.0f, 1.9e34f };
    for (const bool standalone : { false, true })
    {
        std::unique_ptr<harness::ScopedStandalone> scoped;
        if (standalone)
            scoped = std::make_unique<harness::ScopedStandalone>();

        for (float value : bad)
        {
            ZePluginAudioProcessor processor;
            processor.prepareToPlay (48000.0, 256);
            auto buffer = guitarLikeBlock (256);
            // A single bad sample on the left at index 100 must silence both outputs of the whole
            // block.
            buffer.setSample (0, 100, value);
            processBlock (processor, buffer);

            EXPECT_EQ (buffer.getMagnitude (0, 0, 256), 0.0f) << value << (standalone ? " standalone" : "");
            EXPECT_EQ (buffer.getMagnitude (1, 0, 256), 0.0f) << value << (standalone ? " standalone" : "");

            // The next block plays again.
            auto next = guitarLikeBlock (256);
            // A clean block right after the silenced one must play, so the guard does not stay
            // latched.
            processBlock (processor, next);
            EXPECT_GT (next.getMagnitude (0, 0, 256), 0.1f) << value << (standalone ? " standalone" : "");
        }
    }
}

TEST (AudioPath, LoudButPossibleOutputPasses)
{
    // Up to 1000 is left alone: +20 dB of input and output gain around a hot chain stay far below.
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto buffer = guitarLikeBlock (256);
    buffer.setSample (0, 100, 999.0f);
    processBlock (processor, buffer);
    // 999 is below the 1000 limit, so the sample passes unchanged and is copied to the right
    // output.
    EXPECT_EQ (buffer.getSample (0, 100), 999.0f);
    EXPECT_EQ (buffer.getSample (1, 100), 999.0f);
}

TEST (AudioPath, StandaloneLimitsTheOutputAfterTheMeters)
{
    harness::ScopedStandalone standalone;
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    auto buffer = guitarLikeBlock (512, 2.0f);
    processBlock (processor, buffer);

    // 10^-0.025 is -0.5 dBFS (≈ 0.944); the factor 1.000001 allows for float rounding.
    const float threshold = std::pow (10.0f, -0.025f);
    EXPECT_LE (buffer.getMagnitude (0, 0, 512), threshold * 1.000001f);
    EXPECT_LE (buffer.getMagnitude (1, 0, 512), threshold * 1.000001f);
    const auto unlimited = testsignals::sine (196.0, 48000.0, 512, 2.0f);
    // The output meters follow the unlimited amplitude-2 sine, which shows that metering happens
    // before the limiter.
    EXPECT_FLOAT_EQ (processor.getMeterLevel (2), follow (0.0f, unlimited.data(), 512));
    EXPECT_FLOAT_EQ (processor.getMeterLevel (3), follow (0.0f, unlimited.data(), 512));
}

TEST (AudioPath, PluginPassesLoudBlocksUnlimited)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto buffer = guitarLikeBlock (512, 2.0f);
    processBlock (processor, buffer);
    // Without the standalone limiter the 2.0 sine keeps its peak close to 2.
    EXPECT_NEAR (buffer.getMagnitude (0, 0, 512), 2.0f, 0.01f);
}

TEST (AudioPath, BlocksLongerThanAnnouncedAreProcessedInParts)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    // 20000 samples against an announced 64; sampling every 997th sample checks that the parts are
    // processed in order.
    auto buffer = guitarLikeBlock (20000);
    juce::AudioBuffer<float> input;
    input.makeCopyOf (buffer);
    processBlock (processor, buffer);
    for (int i = 0; i < 20000; i += 997)
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i)) << i;
}

TEST (AudioPath, HostTempoAndTransport)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    FixedPlayHead playHead;
    processor.setPlayHead (&playHead);

    auto run = [&] { auto b = guitarLikeBlock (64); processBlock (processor, b); };

    // With no tempo in the position the default of 80 is kept; 123.9 is truncated to 123.
    run(); // a position without a tempo keeps 80
    EXPECT_EQ (processor.getHostBpm(), 80);

    playHead.info.setBpm (123.9);
    playHead.info.setIsPlaying (true);
    run();
    EXPECT_EQ (processor.getHostBpm(), 123);
    EXPECT_TRUE (processor.wasPlaying);

    // Without a position, neither the tempo of 60 nor the playing flag is read.
    playHead.hasPosition = false;
    playHead.info.setBpm (60.0);
    run(); // no position: nothing changes
    EXPECT_EQ (processor.getHostBpm(), 123);
    EXPECT_TRUE (processor.wasPlaying);

    // The play head is a local destroyed before the processor, so the pointer is detached first to
    // avoid leaving it dangling.
    processor.setPlayHead (nullptr);
}

TEST (AudioPath, MeterFollowerRisesOnPositivePeaksOnly)
{
    ZePluginAudioProcessor processor;
    const float up[] = { 0.5f };
    // Arguments are the samples, their count and the meter index.
    processor.updateMeterLevel (up, 1, 2);
    EXPECT_EQ (processor.getMeterLevel (2), 0.5f);

    std::vector<float> negative (100, -0.5f);
    processor.updateMeterLevel (negative.data(), 100, 2);
    // After 100 negative samples the level only decays: 0.5 · 0.99992^100 ≈ 0.496.
    EXPECT_FLOAT_EQ (processor.getMeterLevel (2), 0.5f * std::pow (0.99992f, 100.0f));

    // 0.001 is not above the 0.001 floor, so a smaller sample sends the level straight to zero.
    processor.meterLevels[2].store (0.001f);
    const float small[] = { 0.0005f };
    processor.updateMeterLevel (small, 1, 2);
    EXPECT_EQ (processor.getMeterLevel (2), 0.0f);
}

TEST (AudioPath, MeterFallsAboutThirtyThreeDecibelsPerSecond)
{
    ZePluginAudioProcessor processor;
    processor.meterLevels[0].store (1.0f);
    std::vector<float> silence (48000, 0.0f);
    // 0.99992^48000 ≈ 10^-1.668, that is about -33.4 dB after one second of silence.
    processor.updateMeterLevel (silence.data(), 48000, 0);
    EXPECT_NEAR (20.0f * std::log10 (processor.getMeterLevel (0)), -33.4f, 0.2f);
}
