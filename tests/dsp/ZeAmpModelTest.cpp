#include "dsp/ZeAmpModel.h"
#include "support/AmpModelText.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Runs `total` samples of a constant through the model in blocks, returning the output.
std::vector<float> run (ZeAmpModel& model, float value, int total, int block)
{
    std::vector<float> out;
    std::vector<float> buffer ((size_t) block);
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
        std::fill (buffer.begin(), buffer.begin() + n, value);
        model.process (buffer.data(), n);
        out.insert (out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

// The model's own high-pass section run in double precision, so the comparison measures the
// network and the signal flow, not the rounding of the filter design (tested with ZeBiquad).
class ReferenceHighPass
{
public:
    explicit ReferenceHighPass (const ZeBiquad& design)
        : b0 (design.b0), b1 (design.b1), b2 (design.b2), minusA1 (design.minusA1), minusA2 (design.minusA2)
    {
    }

    double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 + minusA1 * y1 + minusA2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double b0, b1, b2, minusA1, minusA2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};
} // namespace

// The whole model: limiter (transparent below 1.0), network added to the sample, 30 Hz high-pass.
// After reset (true) the network and the high-pass start over, so a second run of the same signal
// matches the reference from its first sample.
TEST (ZeAmpModel, ProcessAddsTheNetworkAndHighPasses)
{
    const auto weights = ampmodel::randomWeights (77, 0.5);
    ZeAmpModel model;
    model.loadModel (ampmodel::toJson (weights));
    model.prepare (48000.0);
    model.setGainTarget (0.3f);
    model.reset (false);
    EXPECT_NEAR (model.highPass.b0, 0.99722f, 1e-5f); // 30 Hz, q 0.707

    const int length = 48000;
    auto signal = testsignals::sine (110.0, 48000.0, length, 0.7f);

    for (int pass = 0; pass < 2; ++pass)
    {
        ampmodel::ReferenceLstm network (weights, 1, 0.0);
        ReferenceHighPass highPass (model.highPass);

        auto block = signal;
        for (int start = 0; start < length; start += 256)
            model.process (block.data() + start, std::min (256, length - start));

        // The first pass fades in: compare from the end of the fade. The bound is set by the
        // float 30 Hz section, whose rounding noise on this signal (which carries the network's DC)
        // is about 1.5e-4 against double precision; the network alone matches within 1e-6.
        const int from = pass == 0 ? 30000 : 0;
        double maxError = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double x = signal[(size_t) i];
            const double expected = highPass.process (x + network.step (x, 0.3));
            if (i >= from)
                maxError = std::max (maxError, std::abs (expected - block[(size_t) i]));
        }
        EXPECT_LT (maxError, 4e-4) << "pass " << pass;
        EXPECT_FALSE (model.fadeActive);

        model.reset (true);
    }
}

TEST (ZeAmpModel, ResetWithoutClearingKeepsTheNetworkState)
{
    ZeAmpModel model;
    model.loadModel (ampmodel::toJson (ampmodel::randomWeights (78, 0.5)));
    model.prepare (48000.0);
    run (model, 0.5f, 1000, 100);

    const ZeLstmLayer::Vector cell = model.lstm.cell;
    const float highPassMemory = model.highPass.y1;
    ASSERT_NE (cell.norm(), 0.0f);
    model.inputLimiter.envelope[0] = 0.9f;

    model.reset (false);
    EXPECT_TRUE (model.lstm.cell == cell);
    EXPECT_EQ (model.highPass.y1, highPassMemory);
    EXPECT_EQ (model.inputLimiter.envelope[0], 0.0f);

    model.reset (true);
    EXPECT_EQ (model.lstm.cell.norm(), 0.0f);
    EXPECT_EQ (model.highPass.y1, 0.0f);
}

TEST (ZeAmpModel, InputLimiterFeedsTheNetworkAtMostOne)
{
    ZeAmpModel model;
    model.loadModel (ampmodel::identityModelText());
    model.prepare (48000.0);

    for (int i = 0; i < 200; ++i)
    {
        float x = 2.0f;
        model.process (&x, 1);
        ASSERT_EQ (model.lstm.input[0], 1.0f) << i;
    }
    EXPECT_EQ (model.inputLimiter.threshold, 1.0f);
    EXPECT_FLOAT_EQ (model.inputLimiter.releaseCoefficient, std::pow (0.01f, 1.0f / 4800.0f));
}

// The conditioning value moves linearly to a new target over 250 ms; a change in the middle of a
// ramp starts a new full ramp from the value reached. The value only changes on the audio thread:
// a request waits for the next block.
TEST (ZeAmpModel, ConditioningRampsOver250Ms)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        ZeAmpModel model;
        model.loadModel (ampmodel::identityModelText());
        model.prepare (rate);
        model.reset (false);
        const int ramp = (int) (rate * 0.25);
        ASSERT_EQ (model.rampRemaining, ramp);

        model.setGainTarget (1.0f);
        EXPECT_EQ (model.gainTarget, 0.0f) << "taken over by the next block";

        for (int i = 1; i <= ramp / 2; ++i)
        {
            float x = 0.0f;
            model.process (&x, 1);
            ASSERT_NEAR (model.lstm.input[1], (float) i / ramp, 1e-4f) << i;
        }
        EXPECT_EQ (model.rampRemaining, ramp - ramp / 2);

        // Half-way: back to 0, a full ramp from 0.5.
        model.setGainTarget (0.0f);
        run (model, 0.0f, ramp / 2, 128);
        EXPECT_NEAR (model.gainCurrent, 0.25f, 1e-4f);
        EXPECT_EQ (model.rampRemaining, ramp / 2);
        run (model, 0.0f, ramp / 2, 128);
        EXPECT_NEAR (model.lstm.input[1], 0.0f, 1e-5f);
        EXPECT_EQ (model.rampRemaining, 0);

        // reset takes a requested target over at once.
        model.setGainTarget (0.8f);
        model.reset (false);
        EXPECT_EQ (model.gainCurrent, 0.8f);
        run (model, 0.0f, 10, 10);
        EXPECT_EQ (model.lstm.input[1], 0.8f);
    }
}

struct FadeCase
{
    double sampleRate;
    int block;
    int silentBlocks;
};

class ZeAmpModelFade : public ::testing::TestWithParam<FadeCase> {};

// Silent whole blocks until 0.3 s have passed, then a linear rise over 0.3 s, then untouched.
TEST_P (ZeAmpModelFade, SilenceThenLinearRise)
{
    const auto c = GetParam();
    ZeAmpModel model;
    model.prepare (c.sampleRate);

    const int rise = (int) std::lround (0.3 * c.sampleRate);
    const int total = (c.silentBlocks + 2) * c.block + rise;
    std::vector<float> out;
    std::vector<float> buffer ((size_t) c.block);
    while ((int) out.size() < total)
    {
        std::fill (buffer.begin(), buffer.end(), 1.0f);
        model.applyFadeIn (buffer.data(), c.block);
        out.insert (out.end(), buffer.begin(), buffer.end());
    }

    const int silent = c.silentBlocks * c.block;
    for (int i = 0; i < silent; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;

    for (int k = 0; k < rise; ++k)
        ASSERT_NEAR (out[(size_t) (silent + k)], (double) k / rise, 1e-3) << k;

    for (size_t i = (size_t) (silent + rise + 2); i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0f) << i;
    EXPECT_FALSE (model.fadeActive);
}

INSTANTIATE_TEST_SUITE_P (Blocks, ZeAmpModelFade,
                          ::testing::Values (FadeCase { 48000.0, 128, 113 }, FadeCase { 44100.0, 512, 26 },
                                             FadeCase { 96000.0, 1000, 29 }, FadeCase { 48000.0, 13, 1108 }));

// The fade plays once per loaded network: neither a reset nor a new prepare starts it again;
// loading a model does.
TEST (ZeAmpModel, FadePlaysOnceAfterLoading)
{
    ZeAmpModel model;
    model.loadModel (ampmodel::identityModelText());
    model.prepare (48000.0);
    run (model, 0.0f, 48000, 480);
    ASSERT_FALSE (model.fadeActive);

    model.reset (true);
    model.prepare (44100.0);
    EXPECT_FALSE (model.fadeActive);
    auto out = testsignals::sine (1000.0, 44100.0, 512, 0.5f);
    model.process (out.data(), 512);
    EXPECT_GT (testsignals::peak (out.data() + 256, 256), 0.4f);

    model.loadModel (ampmodel::identityModelText());
    EXPECT_TRUE (model.fadeActive);
    EXPECT_EQ (model.fadeElapsed, 0.0f);
}

// An unprepared model stays within its state records and outputs silence (its high-pass is not
// designed yet).
TEST (ZeAmpModel, UnpreparedModelIsSilent)
{
    ZeAmpModel model;
    model.loadModel (ampmodel::toJson (ampmodel::randomWeights (4, 0.5)));
    auto block = testsignals::sine (200.0, 48000.0, 512, 0.5f);
    model.process (block.data(), 512);
    EXPECT_EQ (testsignals::peak (block.data(), 512), 0.0f);
}
