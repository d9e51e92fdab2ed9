/*
 * Checks the compressor stage ZeComp_I and the core ZeCompressor it holds: the amount tables and
 * their interpolation, how the compression knob sets threshold and make-up, when listener changes
 * take effect, and the envelope and gain law at several sample rates. Each test builds a Comp,
 * calls prepare for the rate, sometimes calls reset, then feeds audio in place and reads the
 * core's public fields through getCore. Values the listener passes in are held until the next
 * process call, which is why several tests run a one-sample or empty block before reading the
 * core.
 */
#include "dsp/ZeComp_I.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// Linear gain to decibels. A zero input gives minus infinity, so it is only applied to thresholds,
// gains and outputs that are above zero.
double toDb (double linear)
{
    return 20.0 * std::log10 (linear);
}

struct Comp
{
    // The stage is bound to the addresses of this struct's own atomics. A Comp must therefore stay
    // where it was built, and std::atomic members already stop it being copied.
    explicit Comp (float compression = 0.6f) : compCompression (compression) { comp.bind ({ &isCompOn, &compCompression }); }

    std::atomic<float> isCompOn { 1.0f }, compCompression;
    ZeComp_I comp;
};

// Feeds the signal in place, in blocks of at most 512 samples. For example, 1323 samples (30 ms at
// 44.1 kHz) go in as 512, 512 and 299.
void run (ZeComp_I& comp, std::vector<float>& signal)
{
    for (size_t start = 0; start < signal.size(); start += 512)
        comp.process (signal.data() + start, (int) std::min<size_t> (512, signal.size() - start));
}

class ZeCompressorAtRate : public ::testing::TestWithParam<double> {};
} // namespace

TEST (ZeCompressor, ConstructedAt48kHzWithUnityGains)
{
    ZeCompressor c;
    // With no prepare call the core assumes 48 kHz, and timeFactor is -2π divided by the samples
    // per millisecond.
    EXPECT_EQ (c.samplesPerMs, 48.0f);
    EXPECT_FLOAT_EQ (c.timeFactor, (float) (-2.0 * testsignals::pi / 48.0));
    EXPECT_EQ (c.ratio, 1.0f);
    EXPECT_EQ (c.makeUpGain, 1.0f);
    EXPECT_EQ (c.threshold, 1.0f);
    EXPECT_EQ (c.envelope, 0.0f);
}

TEST (ZeCompressor, InterpolatesOverTheAmountAxis)
{
    // On a point, between points, and above the last point (the last segment extrapolates).
    EXPECT_FLOAT_EQ (ZeCompressor::interpolate (ZeCompressor::ratioTable, 0.5f), 5.6f);
    EXPECT_FLOAT_EQ (ZeCompressor::interpolate (ZeCompressor::attackTable, 0.85f), 30.0f);
    EXPECT_FLOAT_EQ (ZeCompressor::interpolate (ZeCompressor::releaseTable, 0.65f), 700.0f);
    EXPECT_FLOAT_EQ (ZeCompressor::interpolate (ZeCompressor::thresholdTable, 0.0f), -6.5f);
    EXPECT_FLOAT_EQ (ZeCompressor::interpolate (ZeCompressor::thresholdTable, 1.0f), -50.0f);
    EXPECT_FLOAT_EQ (ZeCompressor::interpolate (ZeCompressor::makeUpTable, 1.1f), 29.0f);
}

// The knob's amount, threshold and make-up at some settings.
TEST (ZeCompressor, AmountTable)
{
    struct Row
    {
        float compression, amount, thresholdDb, makeUpDb;
    };
    const Row rows[] = { { 0.0f, 0.1f, -8.333f, 0.0f },     { 0.25f, 0.275f, -11.542f, 0.0f }, { 0.5f, 0.45f, -21.75f, 3.0f },
                         { 0.6f, 0.52f, -26.05f, 4.9f },    { 0.75f, 0.625f, -31.563f, 9.625f }, { 1.0f, 0.8f, -40.333f, 17.0f } };

    for (const auto& row : rows)
    {
        // The rows fit amount = 0.1 + 0.7 × compression: 0.6 gives 0.1 + 0.42 = 0.52, and 1.0
        // gives 0.8.
        EXPECT_FLOAT_EQ (ZeComp_I::amountFromCompression (row.compression), row.amount);

        // From the raw value at prepare ...
        Comp prepared (row.compression);
        prepared.comp.prepare (48000.0);
        const auto& c = prepared.comp.getCore();
        EXPECT_NEAR (toDb (c.threshold), row.thresholdDb, 1e-3) << row.compression;
        EXPECT_NEAR (toDb (c.makeUpGain), row.makeUpDb, 1e-3) << row.compression;
        // The gain computer keeps the reciprocal beside the threshold, so both have to follow a
        // change together.
        EXPECT_FLOAT_EQ (c.inverseThreshold, 1.0f / c.threshold);

        // ... and from the listener, applied by the next block.
        Comp listened (0.3f);
        listened.comp.prepare (48000.0);
        listened.comp.parameterChanged ("compCompression", row.compression);
        float x = 0.0f;
        // A one-sample block is enough to apply the held value. After that, both routes must give
        // bit-identical results.
        listened.comp.process (&x, 1);
        EXPECT_EQ (listened.comp.getCore().threshold, c.threshold) << row.compression;
        EXPECT_EQ (listened.comp.getCore().makeUpGain, c.makeUpGain) << row.compression;
    }
}

// The listener may run on any thread: threshold and make-up change together at the start of the
// audio thread's next block, never in between; ratio and times stay as prepared.
TEST (ZeCompressor, ListenerChangesApplyAtTheNextBlock)
{
    Comp comp (0.0f);
    comp.comp.prepare (48000.0);
    // This is a copy, because the reference returned by getCore would follow the changes.
    const ZeCompressor before = comp.comp.getCore();

    comp.comp.parameterChanged ("compCompression", 1.0f);
    comp.comp.parameterChanged ("isCompOn", 0.0f);
    EXPECT_EQ (comp.comp.getCore().threshold, before.threshold);
    EXPECT_EQ (comp.comp.getCore().makeUpGain, before.makeUpGain);

    float x = 0.0f;
    // Even an empty block applies what is pending. Turning isCompOn off does not stop the
    // threshold and make-up from changing.
    comp.comp.process (&x, 0);
    const auto& after = comp.comp.getCore();
    EXPECT_NEAR (toDb (after.threshold), -40.333, 1e-3);
    EXPECT_NEAR (toDb (after.makeUpGain), 17.0, 1e-3);
    EXPECT_EQ (after.ratio, before.ratio);
    EXPECT_EQ (after.attackCoefficient, before.attackCoefficient);
    EXPECT_EQ (after.releaseCoefficient, before.releaseCoefficient);
    EXPECT_EQ (after.envelope, before.envelope);
}

TEST (ZeCompressor, CoefficientsAt48kHz)
{
    Comp comp;
    comp.comp.prepare (48000.0);
    const auto& c = comp.comp.getCore();
    EXPECT_FLOAT_EQ (c.ratio, 5.6f);
    // The exponent is 1/ratio − 1: 1/5.6 − 1 ≈ −0.8214.
    EXPECT_NEAR (c.exponent, -0.8214286f, 1e-6f);
    EXPECT_FLOAT_EQ (c.attackTime, 30.0f);
    EXPECT_FLOAT_EQ (c.releaseTime, 700.0f);
    // The attack coefficient is exp(−2π / (30 ms × 48 samples/ms)) = exp(−0.0043633) ≈ 0.9956462.
    EXPECT_NEAR (c.attackCoefficient, 0.9956462f, 1e-7f);
    EXPECT_NEAR (c.releaseCoefficient, 0.9998130f, 1e-7f);
}

TEST_P (ZeCompressorAtRate, CoefficientsFollowTheRate)
{
    const double sampleRate = GetParam();
    Comp comp;
    comp.comp.prepare (sampleRate);
    const auto& c = comp.comp.getCore();
    EXPECT_FLOAT_EQ (c.samplesPerMs, (float) (sampleRate * 0.001));
    // The core computes in float, so a 2e-7 margin covers the rounding against this
    // double-precision reference.
    EXPECT_NEAR (c.attackCoefficient, std::exp (-2.0 * testsignals::pi / (30.0 * sampleRate / 1000.0)), 2e-7);
    EXPECT_NEAR (c.releaseCoefficient, std::exp (-2.0 * testsignals::pi / (700.0 * sampleRate / 1000.0)), 2e-7);
}

// A step from silence rises with the 30 ms attack; silence after it falls with the 700 ms release.
TEST_P (ZeCompressorAtRate, EnvelopeFollowsAttackAndRelease)
{
    const double sampleRate = GetParam();
    Comp comp;
    comp.comp.prepare (sampleRate);
    comp.comp.reset();

    // Over N samples, a coefficient of exp(−2π/N) leaves exp(−2π) ≈ 0.0019 of the gap. The
    // envelope should therefore reach about 0.49907 of the 0.5 step.
    const int attack = (int) std::lround (0.030 * sampleRate);
    std::vector<float> step ((size_t) attack, 0.5f);
    run (comp.comp, step);
    EXPECT_NEAR (comp.comp.getCore().envelope, 0.5 * (1.0 - std::exp (-2.0 * testsignals::pi)), 2e-4);

    // One second more of the step brings the envelope to 0.5, so the release starts from a known
    // level.
    std::vector<float> settle ((size_t) sampleRate, 0.5f);
    run (comp.comp, settle);
    const int release = (int) std::lround (0.700 * sampleRate);
    std::vector<float> silence ((size_t) release, 0.0f);
    run (comp.comp, silence);
    EXPECT_NEAR (comp.comp.getCore().envelope, 0.5 * std::exp (-2.0 * testsignals::pi), 2e-4);
}

// Steady state above the threshold: out = make-up + T + (in - T) / 5.6, so 5.6 dB more input give
// 1 dB more output.
TEST_P (ZeCompressorAtRate, SteadyStateFollowsTheRatio)
{
    const double sampleRate = GetParam();
    for (float compression : { 0.0f, 0.6f, 1.0f })
    {
        Comp comp (compression);
        comp.comp.prepare (sampleRate);
        const double thresholdDb = toDb (comp.comp.getCore().threshold);
        const double makeUpDb = toDb (comp.comp.getCore().makeUpGain);

        double previousOut = 0.0;
        for (double above : { 3.0, 8.6, 14.2 })
        {
            comp.comp.reset();
            // The three levels sit 5.6 dB apart. At a 5.6:1 ratio, each step above the threshold
            // should raise the output by exactly 1 dB.
            const float level = (float) std::pow (10.0, (thresholdDb + above) / 20.0);
            std::vector<float> dc ((size_t) sampleRate, level);
            run (comp.comp, dc);
            const double outDb = toDb (dc.back());
            EXPECT_NEAR (outDb, makeUpDb + thresholdDb + above / 5.6, 0.01) << compression << " +" << above;
            if (above > 3.0)
                EXPECT_NEAR (outDb - previousOut, 1.0, 0.01) << compression;
            previousOut = outDb;
        }
    }
}

// Below the threshold the signal is only multiplied by the make-up gain, which is exactly 0 dB
// while the amount stays at or below 0.3 (compression up to 2/7).
TEST_P (ZeCompressorAtRate, BelowThresholdOnlyMakeUp)
{
    const double sampleRate = GetParam();
    for (float compression : { 0.0f, 0.25f, 2.0f / 7.0f, 0.6f, 1.0f })
    {
        Comp comp (compression);
        comp.comp.prepare (sampleRate);
        comp.comp.reset();
        const float makeUp = comp.comp.getCore().makeUpGain;
        // A compression of 2/7 gives an amount of 0.1 + 0.7 × 2/7 = 0.3, the last amount that
        // leaves the make-up at 0 dB.
        if (compression <= 2.0f / 7.0f)
            EXPECT_NEAR (makeUp, 1.0f, 1e-6f) << compression;

        // The sine peaks at 90 % of the threshold, so the gain computer never acts. ASSERT_EQ then
        // demands the exact float product with the make-up gain, sample by sample.
        const float peak = comp.comp.getCore().threshold * 0.9f;
        const auto input = testsignals::sine (440.0, sampleRate, 4096, peak);
        auto output = input;
        run (comp.comp, output);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (output[i], makeUp * input[i]) << compression << " at " << i;
    }
}

TEST (ZeCompressor, EmptyBlockChangesNothing)
{
    Comp comp;
    comp.comp.prepare (48000.0);
    auto signal = testsignals::sine (100.0, 48000.0, 300, 0.8f);
    comp.comp.process (signal.data(), 300);
    const float envelope = comp.comp.getCore().envelope;
    // A count of zero or a negative count must leave the envelope exactly as it was.
    comp.comp.process (signal.data(), 0);
    comp.comp.process (signal.data(), -3);
    EXPECT_EQ (comp.comp.getCore().envelope, envelope);

    // reset clears the envelope only; the prepared coefficients are kept.
    comp.comp.reset();
    EXPECT_EQ (comp.comp.getCore().envelope, 0.0f);
}

// The parameterised tests run once for each rate in the rates list.
INSTANTIATE_TEST_SUITE_P (Rates, ZeCompressorAtRate, ::testing::ValuesIn (rates));
