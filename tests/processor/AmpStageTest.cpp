#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include "VardoResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
std::string_view embedded (const char* data, int size)
{
    return { data, (size_t) size };
}

// A decaying guitar-like note with some noise, a second long.
std::vector<float> guitarNote (int length)
{
    std::vector<float> out ((size_t) length);
    std::uint32_t seed = 3;
    for (int i = 0; i < length; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double t = i / 48000.0;
        out[(size_t) i] = (float) (0.5 * std::exp (-2.0 * t) * std::sin (2.0 * testsignals::pi * 110.0 * t)
                                   + 0.02 * ((double) (seed >> 8) / 16777216.0 - 0.5));
    }
    return out;
}
} // namespace

// The processor's amplifier is bound to the layout's parameters, prepared with the processor and
// run in the chain: with every other stage off, both outputs are exactly what a separately built
// amplifier with the same embedded models and settings makes of the input, before and after a
// channel switch through the host.
TEST (AmpStage, RunsInTheChainWithItsParametersAndModels)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isAmpOn", 1.0f);
    harness::setParameter (processor, "gain_1", 0.8f);
    harness::setParameter (processor, "volume_1", -3.0f);
    harness::setParameter (processor, "treble_1", 4.0f);
    harness::setParameter (processor, "middle_1", -2.0f);
    harness::setParameter (processor, "bass_1", 5.0f);
    harness::setParameter (processor, "gain_2", 0.1f);
    harness::setParameter (processor, "volume_2", 2.0f);
    harness::setParameter (processor, "bass_2", -7.0f);
    processor.prepareToPlay (48000.0, 256);

    ZeAmp reference (embedded (VardoResources::VARDO_CH_1_json, VardoResources::VARDO_CH_1_jsonSize),
                     embedded (VardoResources::VARDO_CH_2_json, VardoResources::VARDO_CH_2_jsonSize));
    EXPECT_TRUE (processor.amp.channel1Model.lstm.weights == reference.channel1Model.lstm.weights);
    EXPECT_TRUE (processor.amp.channel2Model.lstm.weights == reference.channel2Model.lstm.weights);
    EXPECT_TRUE (processor.amp.channel2Model.dense.weights == reference.channel2Model.dense.weights);

    const char* ids[] = { "isAmpOn", "ch1orCh2", "gain_1", "volume_1", "treble_1", "middle_1", "bass_1",
                          "gain_2", "volume_2", "treble_2", "middle_2", "bass_2" };
    std::atomic<float> values[12];
    for (int i = 0; i < 12; ++i)
        values[i] = processor.apvts.getRawParameterValue (ids[i])->load();
    reference.bind ({ &values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &values[6],
                      &values[7], &values[8], &values[9], &values[10], &values[11] });
    reference.prepare (48000.0);
    reference.reset (false);

    const auto input = guitarNote (48000);
    auto expected = input;
    for (int start = 0, block = 0; start < 48000; start += 256, ++block)
    {
        const int n = std::min (256, 48000 - start);
        if (block == 120)
        {
            harness::setParameter (processor, "ch1orCh2", 1.0f);
            reference.parameterChanged ("ch1orCh2", 1.0f);
        }

        juce::AudioBuffer<float> buffer (2, n);
        buffer.copyFrom (0, 0, input.data() + start, n);
        buffer.copyFrom (1, 0, input.data() + start, n);
        harness::processBlock (processor, buffer);
        {
            // The processor flushes denormals during its blocks; so must the reference.
            juce::ScopedNoDenormals noDenormals;
            reference.process (expected.data() + start, n);
        }

        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), expected[(size_t) (start + i)]) << start + i;
            ASSERT_EQ (buffer.getSample (1, i), expected[(size_t) (start + i)]) << start + i;
        }
    }
    // Both channels played past their fade-in.
    EXPECT_GT (testsignals::peak (expected.data() + 120 * 256 - 2000, 2000), 0.0f);
    EXPECT_GT (testsignals::peak (expected.data() + 46000, 2000), 0.0f);
}

// Every prepare resets the amplifier but keeps its networks' states; the full reset after a NaN
// clears them too.
TEST (AmpStage, PrepareKeepsTheNetworksAndANaNClearsThem)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isAmpOn", 1.0f);
    processor.prepareToPlay (48000.0, 256);

    auto& model = processor.amp.channel1Model;
    model.lstm.cell.setConstant (0.25f);
    model.highPass.y1 = 0.125f;
    model.inputLimiter.envelope[0] = 0.5f;
    processor.amp.bassHistory.y1 = 0.5f;

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (model.lstm.cell[7], 0.25f);
    EXPECT_EQ (model.highPass.y1, 0.125f);
    EXPECT_EQ (model.inputLimiter.envelope[0], 0.0f);
    EXPECT_EQ (processor.amp.bassHistory.y1, 0.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    harness::processBlock (processor, buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 256), 0.0f);
    EXPECT_EQ (model.lstm.cell.norm(), 0.0f);
    EXPECT_EQ (model.lstm.getOutputs().norm(), 0.0f);
    EXPECT_EQ (model.highPass.y1, 0.0f);
}
