// Every sample rate a host may run at, with every kind of block size, every stage on and a hot
// guitar-like input: no crash, every output sample finite, and sound at the output. One processor
// per rate goes through the block sizes as a host would, re-preparing for each.

#include "support/AllModules.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
struct BlockCase
{
    int prepared;  // the size announced in prepareToPlay
    int delivered; // the size of the blocks then passed
};

// 8193 is one past the longest stretch any stage sees at once; the last case hands over blocks
// four times longer than announced.
const BlockCase blockCases[] = { { 1, 1 }, { 7, 7 }, { 64, 64 }, { 512, 512 }, { 4096, 4096 }, { 8193, 8193 }, { 512, 2048 } };

// Enough audio for a few blocks, and at the least 2048 samples and 12 ms, so that the output of
// the short blocks is judged on more than a moment and, at the highest rates, after the gate has
// begun to open.
int lengthFor (const BlockCase& c, double rate)
{
    const int least = juce::jmax (2048, (int) (0.012 * rate));
    const int blocks = juce::jmax (3, (least + c.delivered - 1) / c.delivered);
    return blocks * c.delivered;
}

class RateAndBlockSweep : public testing::TestWithParam<double>
{
};
} // namespace

TEST_P (RateAndBlockSweep, EveryStageOnStaysFiniteAndSounds)
{
    const double rate = GetParam();

    int longest = 0;
    for (const auto& c : blockCases)
        longest = juce::jmax (longest, lengthFor (c, rate));
    const auto input = testsignals::pluckedStrings (rate, longest, 1.0f);

    ZePluginAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, rate, 512);

    for (size_t k = 0; k < std::size (blockCases); ++k)
    {
        const auto& c = blockCases[k];
        SCOPED_TRACE ("prepared " + std::to_string (c.prepared) + ", blocks of " + std::to_string (c.delivered));

        // The channels take turns from one block size to the next.
        harness::switchAllModulesOn (processor, k % 2 == 1);
        processor.prepareToPlay (rate, c.prepared);
        harness::skipAmpFadeIn (processor);

        const int length = lengthFor (c, rate);
        juce::AudioBuffer<float> block (2, c.delivered);
        double sum = 0.0;
        int counted = 0;

        for (int start = 0; start < length; start += c.delivered)
        {
            block.copyFrom (0, 0, input.data() + start, c.delivered);
            block.copyFrom (1, 0, input.data() + start, c.delivered);
            harness::processBlock (processor, block);

            ASSERT_TRUE (harness::allFinite (block)) << "block at " << start;

            // The gate opens over its first 100 ms after a prepare; the second half is judged.
            if (start >= length / 2)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < c.delivered; ++i)
                        sum += (double) block.getSample (ch, i) * block.getSample (ch, i);
                counted += 2 * c.delivered;
            }
        }

        const double rms = std::sqrt (sum / juce::jmax (1, counted));
        EXPECT_GT (rms, 0.01) << "the output is silent";
    }
}

INSTANTIATE_TEST_SUITE_P (HostRates, RateAndBlockSweep,
                          testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0),
                          [] (const testing::TestParamInfo<double>& info) { return std::to_string ((int) info.param) + "Hz"; });
