// The low sample rates a host may choose (8 kHz and up), where a design made for 48 kHz can lie
// above half the rate: each stage on its own and every stage together, over guitar-like playing.
// The output stays bounded, and it sounds in every block: a stage that ran away would either
// reach the output or be silenced block by block by the output guard.

#include "support/AllModules.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
struct StageCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> values; // on top of the defaults; empty: every stage
};

const StageCase stageCases[] = {
    { "reverb", { { "isReverbOn", 1.0f }, { "reverbLevel", 1.0f } } },
    { "chorus stereo", { { "isChorusOn", 1.0f }, { "isChorusMonoStereo", 2.0f }, { "chorusLevel", 1.0f }, { "chorusDepth", 1.0f } } },
    { "chorus pre", { { "isChorusOn", 1.0f }, { "isChorusMonoStereo", 0.0f }, { "chorusLevel", 1.0f }, { "chorusDepth", 1.0f } } },
    { "phaser stereo", { { "isPhaserOn", 1.0f }, { "isPhaserMonoStereo", 2.0f }, { "phaserDepth", 1.0f }, { "phaserLevel", 1.0f } } },
    { "delay digital", { { "isDelayOn", 1.0f } } },
    { "delay analog", { { "isDelayOn", 1.0f }, { "isDelayDigitalAnalog", 1.0f } } },
    { "overdrive", { { "isOverdriveOn", 1.0f } } },
    { "compressor", { { "isCompOn", 1.0f } } },
    { "gate", { { "isGateOn", 1.0f } } },
    { "cuts", { { "isLowCutOn", 1.0f }, { "isHighCutOn", 1.0f } } },
    { "amplifier channel 1", { { "isAmpOn", 1.0f }, { "ch1orCh2", 0.0f } } },
    { "amplifier channel 2", { { "isAmpOn", 1.0f }, { "ch1orCh2", 1.0f } } },
    { "cabinet", { { "isCabOn", 1.0f } } },
    { "dynamic control", { { "isDynControlOn", 1.0f } } },
    { "every stage", {} },
};

const double lowRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0 };

class LowRates : public testing::TestWithParam<double>
{
};
} // namespace

TEST_P (LowRates, EveryStageStaysBoundedAndSounds)
{
    const double rate = GetParam();
    constexpr int blockSize = 256;
    const int blocks = (int) (1.2 * rate) / blockSize;
    const auto input = testsignals::pluckedStrings (rate, blocks * blockSize, 0.5f);

    for (const auto& c : stageCases)
    {
        SCOPED_TRACE (c.name);
        ZePluginAudioProcessor processor;
        if (c.values.empty())
        {
            harness::switchAllModulesOn (processor);
        }
        else
        {
            for (const auto& [id, value] : c.values)
                harness::setParameter (processor, id, value);
        }
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        harness::skipAmpFadeIn (processor);

        juce::AudioBuffer<float> block (2, blockSize);
        double sum = 0.0;
        int counted = 0;
        for (int b = 0; b < blocks; ++b)
        {
            block.copyFrom (0, 0, input.data() + b * blockSize, blockSize);
            block.copyFrom (1, 0, input.data() + b * blockSize, blockSize);
            harness::processBlock (processor, block);

            ASSERT_TRUE (harness::allFinite (block)) << "block " << b;
            // The input peaks at 0.5; no stage here lifts it anywhere near 4.
            ASSERT_LT (block.getMagnitude (0, blockSize), 4.0f) << "block " << b;

            // The gate opens over its first 100 ms after a prepare; from a quarter of the run on,
            // every block sounds (the output guard would leave a block of exact silence).
            if (b >= blocks / 4)
            {
                ASSERT_GT (block.getMagnitude (0, blockSize), 0.0f) << "block " << b << " is silent";
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        sum += (double) block.getSample (ch, i) * block.getSample (ch, i);
                counted += 2 * blockSize;
            }
        }
        EXPECT_GT (std::sqrt (sum / counted), 0.01) << "the output is too quiet";
    }
}

INSTANTIATE_TEST_SUITE_P (HostRates, LowRates, testing::ValuesIn (lowRates),
                          [] (const testing::TestParamInfo<double>& info) { return std::to_string ((int) info.param) + "Hz"; });
