/*
 * Tests the noise gate in two layers: the ZeNoiseGate core, whose fields the tests read and set
 * directly, and the ZeNoiseGate_I wrapper. The wrapper is bound to two atomic parameters, converts
 * the dB threshold, and passes blocks to the core through computeGain and applyGain. computeGain
 * fills the core's gainBuffer with one gain per sample. The gain moves toward 1 while the envelope
 * is above the threshold and falls once it is not. applyGain later multiplies a signal by those
 * stored gains. The timing tests run at five rates and check coefficients derived from
 * milliseconds and the rate, as well as what prepare, reset and empty blocks leave behind.
 */
#include "dsp/ZeNoiseGate_I.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
constexpr double gateRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// One-pole coefficient exp(-2 pi / N), where N is the time in samples; at 48 kHz, 100 ms is N =
// 4800, giving exp(-0.0013090) = 0.9986919, and 50 ms gives 0.9973854.
double coefficientFor (double milliseconds, double sampleRate)
{
    return std::exp (-2.0 * testsignals::pi / (milliseconds * sampleRate / 1000.0));
}

// The atomics are declared before the gate, so they exist when the constructor body binds their
// addresses and outlive the gate on destruction; isGateOn starts at 1 and the threshold defaults
// to -80 dB.
struct Gate
{
    explicit Gate (float thresholdDb = -80.0f) : gateThreshold (thresholdDb) { gate.bind ({ &isGateOn, &gateThreshold }); }

    std::atomic<float> isGateOn { 1.0f }, gateThreshold;
    ZeNoiseGate_I gate;
};

// Runs the detector over a whole signal in blocks and returns every gain it produced.
std::vector<float> gainsFor (ZeNoiseGate_I& gate, const std::vector<float>& signal, int block = 1000)
{
    std::vector<float> gains;
    for (size_t start = 0; start < signal.size(); start += (size_t) block)
    {
        // The last block is shorter when the signal length is not a multiple of block.
        const int n = (int) std::min<size_t> ((size_t) block, signal.size() - start);
        gate.computeGain (signal.data() + start, n);
        // Only the first n gains belong to this block; entries past n in gainBuffer are left over
        // from earlier calls.
        gains.insert (gains.end(), gate.getCore().gainBuffer.begin(), gate.getCore().gainBuffer.begin() + n);
    }
    return gains;
}

class ZeNoiseGateAtRate : public ::testing::TestWithParam<double> {};
} // namespace

TEST (ZeNoiseGate, ConstructedOpenWithAnEmptyBuffer)
{
    ZeNoiseGate gate;
    EXPECT_EQ (gate.sampleRate, 48000.0f);
    EXPECT_EQ (gate.threshold, 1.0e-4f);
    EXPECT_EQ (gate.gain, 1.0f);
    // The buffer holds 8192 gains from construction, and its data is 32-byte aligned.
    EXPECT_EQ (gate.gainBuffer.size(), 8192u);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (gate.gainBuffer.data()) % 32, 0u);
    for (float g : gate.gainBuffer)
        ASSERT_EQ (g, 0.0f);
}

TEST (ZeNoiseGate, CoefficientsAt48kHz)
{
    ZeNoiseGate gate;
    gate.prepare (48000.0);
    // timeFactor is -2 pi / (samples per millisecond), so each coefficient is exp(timeFactor /
    // milliseconds): 48 kHz gives -2 pi / 48.
    EXPECT_FLOAT_EQ (gate.timeFactor, (float) (-2.0 * testsignals::pi / 48.0));
    EXPECT_NEAR (gate.meanSquareCoefficient, 0.9973854f, 1e-7f);
    EXPECT_NEAR (gate.gainCoefficient, 0.9986919f, 1e-7f);
    EXPECT_NEAR (gate.attackCoefficient, 0.9986919f, 1e-7f);
    EXPECT_NEAR (gate.releaseCoefficient, 0.9986919f, 1e-7f);
}

TEST_P (ZeNoiseGateAtRate, CoefficientsFollowTheRate)
{
    const double sampleRate = GetParam();
    ZeNoiseGate gate;
    gate.prepare (sampleRate);
    EXPECT_EQ (gate.sampleRate, (float) sampleRate);
    EXPECT_NEAR (gate.meanSquareCoefficient, coefficientFor (50.0, sampleRate), 2e-7);
    EXPECT_NEAR (gate.gainCoefficient, coefficientFor (100.0, sampleRate), 2e-7);
    EXPECT_NEAR (gate.attackCoefficient, coefficientFor (100.0, sampleRate), 2e-7);
    EXPECT_NEAR (gate.releaseCoefficient, coefficientFor (100.0, sampleRate), 2e-7);
}

// Once the envelope is above the threshold the gain rises as 1 - (1 - g0) c^n: from a closed gate,
// 100 ms after opening it stands at 1 - e^(-2 pi).
TEST_P (ZeNoiseGateAtRate, OpensOverItsSmoothing)
{
    const double sampleRate = GetParam();
    Gate g (-90.0f);
    // prepare is given 8192, room for the 4096-sample blocks gainsFor passes.
    g.gate.prepare (sampleRate, 8192);
    g.gate.reset();

    const int length = (int) (0.3 * sampleRate);
    const auto gains = gainsFor (g.gate, testsignals::sine (440.0, sampleRate, length, 0.5f), 4096);

    int opened = 0;
    // Counts the leading zero gains, which are the samples before the envelope first exceeds the
    // -90 dB threshold.
    while (opened < length && gains[(size_t) opened] == 0.0f)
        ++opened;
    ASSERT_LT (opened, (int) (0.001 * sampleRate)) << "the gate should open within a millisecond";

    const int hundredMs = (int) std::lround (0.1 * sampleRate);
    // The first nonzero gain is at index opened and is 1 - c after one step, so index opened + n -
    // 1 holds 1 - c^n; 100 ms is N samples, and c^N = exp(-2 pi), about 0.00187.
    EXPECT_NEAR (gains[(size_t) (opened + hundredMs - 1)], 1.0 - std::exp (-2.0 * testsignals::pi), 2e-5);
    for (int n : { 1, 10, 1000 })
        EXPECT_NEAR (gains[(size_t) (opened + n - 1)], 1.0 - std::pow (coefficientFor (100.0, sampleRate), n), 2e-5) << n;
}

TEST_P (ZeNoiseGateAtRate, ClosesOnlyOnceTheEnvelopeFallsToTheThreshold)
{
    const double sampleRate = GetParam();
    Gate g (-60.0f);
    g.gate.prepare (sampleRate, 8192);
    g.gate.reset();

    // Open fully, then silence sample by sample.
    gainsFor (g.gate, testsignals::sine (200.0, sampleRate, (int) sampleRate, 0.1f), 4096);
    // After a second of a 0.1 sine the gate is fully open, so the silence below starts from a gain
    // near 1.
    ASSERT_GT (g.gate.getCore().gain, 0.999f);

    const float threshold = g.gate.getCore().threshold;
    const float zero = 0.0f;
    float previous = g.gate.getCore().gain;
    bool closing = false;
    // Feeding zeros one sample at a time lets each step be checked. While the envelope stays above
    // the threshold the gain must not fall. The first step at or below it must lower the gain,
    // after which the gain may only fall and the envelope may never climb back.
    for (int i = 0; i < (int) (2.0 * sampleRate); ++i)
    {
        g.gate.computeGain (&zero, 1);
        const auto& core = g.gate.getCore();
        if (core.envelope > threshold)
        {
            ASSERT_FALSE (closing) << "the envelope rose again in silence at " << i;
            ASSERT_GE (core.gain, previous) << i;
        }
        else
        {
            if (! closing)
                ASSERT_LT (core.gain, previous) << "the first closed sample lowers the gain";
            closing = true;
            ASSERT_LE (core.gain, previous) << i;
        }
        previous = core.gain;
    }
    EXPECT_TRUE (closing);
    // Two seconds of closing, many times the 100 ms smoothing, leave the gain under 1e-3.
    EXPECT_LT (previous, 1e-3f);
}

// An envelope exactly at the threshold counts as closed.
TEST (ZeNoiseGate, ComparisonIsStrict)
{
    ZeNoiseGate probe;
    probe.prepare (48000.0);
    probe.reset();
    const float x = 0.01f;
    probe.computeGain (&x, 1);
    const float envelopeAfterOneSample = probe.envelope;
    ASSERT_GT (envelopeAfterOneSample, 0.0f);

    ZeNoiseGate atThreshold;
    atThreshold.prepare (48000.0);
    atThreshold.reset();
    // The threshold is set to exactly the envelope one sample of 0.01 produces, so the same sample
    // lands on it with equality and must leave the gain at 0.
    atThreshold.threshold = envelopeAfterOneSample;
    atThreshold.computeGain (&x, 1);
    EXPECT_EQ (atThreshold.envelope, envelopeAfterOneSample);
    EXPECT_EQ (atThreshold.gain, 0.0f);
    EXPECT_EQ (atThreshold.gainBuffer[0], 0.0f);

    ZeNoiseGate justBelow;
    justBelow.prepare (48000.0);
    justBelow.reset();
    justBelow.threshold = std::nextafter (envelopeAfterOneSample, 0.0f);
    justBelow.computeGain (&x, 1);
    // One ulp lower opens the gate: one step from gain 0 gives (0 - 1) * c + 1 = 1 - c.
    EXPECT_FLOAT_EQ (justBelow.gain, 1.0f - justBelow.gainCoefficient);
}

TEST (ZeNoiseGate, ThresholdIsTakenInDecibels)
{
    // The linear threshold is 10^(dB / 20): -80 dB is 1e-4, -60 dB is 1e-3, -90 dB is
    // 3.1622776e-5.
    const std::pair<float, float> cases[] = { { -80.0f, 1.0e-4f }, { -40.0f, 0.01f }, { -90.0f, 3.1622776e-5f }, { -60.0f, 1.0e-3f } };
    for (const auto& [dB, linear] : cases)
    {
        Gate g;
        g.gate.parameterChanged ("gateThreshold", dB);
        EXPECT_NEAR (g.gate.getThreshold(), linear, linear * 1e-6f) << dB;

        // Picked up by the next block the detector computes.
        const float x = 0.0f;
        g.gate.computeGain (&x, 1);
        // parameterChanged only updates the wrapper's value; the core gets it at the next
        // computeGain.
        EXPECT_EQ (g.gate.getCore().threshold, g.gate.getThreshold());

        // prepare converts the raw value the same way.
        Gate fromRaw (dB);
        fromRaw.gate.prepare (48000.0, 512);
        EXPECT_EQ (fromRaw.gate.getCore().threshold, g.gate.getThreshold()) << dB;
    }

    Gate g;
    g.gate.parameterChanged ("isGateOn", 0.0f);
    // Turning the gate off and a name the gate does not handle both leave the threshold at its -80
    // dB default of 1e-4.
    g.gate.parameterChanged ("lowCutFreq", -40.0f);
    EXPECT_EQ (g.gate.getThreshold(), 1.0e-4f);
}

TEST (ZeNoiseGate, EmptyBlockChangesNothing)
{
    Gate g;
    g.gate.prepare (48000.0, 512);
    g.gate.reset();
    const auto signal = testsignals::sine (300.0, 48000.0, 700, 0.2f);
    g.gate.computeGain (signal.data(), 700);

    // A full copy of the core, buffer included, taken so that calls with zero and negative lengths
    // can be compared against it.
    const ZeNoiseGate before = g.gate.getCore();
    g.gate.computeGain (signal.data(), 0);
    g.gate.computeGain (signal.data(), -5);
    const auto& after = g.gate.getCore();
    EXPECT_EQ (after.meanSquare, before.meanSquare);
    EXPECT_EQ (after.envelope, before.envelope);
    EXPECT_EQ (after.gain, before.gain);
    EXPECT_TRUE (after.gainBuffer == before.gainBuffer);
}

TEST (ZeNoiseGate, ResetClosesAndClearsTheBuffer)
{
    Gate g (-90.0f);
    g.gate.prepare (48000.0, 512);
    const auto signal = testsignals::sine (300.0, 48000.0, 8192, 0.5f);
    g.gate.computeGain (signal.data(), 8192);
    ASSERT_GT (g.gate.getCore().gain, 0.0f);

    // reset alone, with no new prepare, must return the meter, envelope and gain to zero and zero
    // all 8192 stored gains.
    g.gate.reset();
    EXPECT_EQ (g.gate.getCore().meanSquare, 0.0f);
    EXPECT_EQ (g.gate.getCore().envelope, 0.0f);
    EXPECT_EQ (g.gate.getCore().gain, 0.0f);
    for (float x : g.gate.getCore().gainBuffer)
        ASSERT_EQ (x, 0.0f);
}

// The detector's gains scale the later signal sample by sample, and stopping the detector (the
// switch off) keeps its state: it resumes from the stored gain.
TEST (ZeNoiseGate, AppliesItsGainsAndResumesWhereItStopped)
{
    Gate g (-90.0f);
    g.gate.prepare (48000.0, 512);
    g.gate.reset();
    const auto signal = testsignals::sine (300.0, 48000.0, 512, 0.5f);
    g.gate.computeGain (signal.data(), 512);

    std::vector<float> later (512, 0.25f);
    g.gate.applyGain (later.data(), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (later[(size_t) i], 0.25f * g.gate.getCore().gainBuffer[(size_t) i]) << i;

    const float stored = g.gate.getCore().gain;
    // A gain partway open tells a resume from the stored value apart from a restart at 0 or a jump
    // to 1.
    ASSERT_GT (stored, 0.1f);
    ASSERT_LT (stored, 0.9f);
    g.gate.computeGain (signal.data(), 1);
    // The envelope is still above the threshold, so the next gain moves toward 1 from the stored
    // one: (g - 1) * c + 1.
    EXPECT_FLOAT_EQ (g.gate.getCore().gainBuffer[0], (stored - 1.0f) * g.gate.getCore().gainCoefficient + 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeNoiseGateAtRate, ::testing::ValuesIn (gateRates));
