#include "dsp/ZeOverdrive_I.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double overdriveRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

double toDb (double linear)
{
    return 20.0 * std::log10 (linear);
}

struct Overdrive
{
    Overdrive (float driveValue = 0.5f, float toneValue = 0.5f, float levelValue = 0.5f)
        : odDrive (driveValue), odTone (toneValue), odLevel (levelValue)
    {
        od.bind ({ &isOverdriveOn, &odDrive, &odTone, &odLevel });
    }

    std::atomic<float> isOverdriveOn { 1.0f }, odDrive, odTone, odLevel;
    ZeOverdrive_I od;
};

// The clipper as the product sets it up: 1.44 on the positive side, 1.34 on the negative.
ZeOverdrive productClipper()
{
    ZeOverdrive core;
    core.setIdealities (ZeOverdrive_I::positiveIdeality, ZeOverdrive_I::negativeIdeality);
    core.setDryGain (ZeOverdrive_I::dryGain);
    return core;
}

void run (ZeOverdrive_I& od, std::vector<float>& signal)
{
    for (size_t start = 0; start < signal.size(); start += 512)
        od.process (signal.data() + start, (int) std::min<size_t> (512, signal.size() - start));
}

class ZeOverdriveAtRate : public ::testing::TestWithParam<double> {};
} // namespace

// The Wright omega is one simplified Newton step from a first guess, not the exact solution; the
// clipper's sound rests on this approximation, so it is checked against the exact function only
// loosely and for continuity where the first guess changes form.
TEST (ZeOverdrive, WrightOmega)
{
    auto exact = [] (double v)
    {
        double w = v < 1.0 ? std::exp (v) : v - std::log (v);
        for (int i = 0; i < 100; ++i)
            w -= (w + std::log (w) - v) / (1.0 + 1.0 / w);
        return w;
    };

    // At and below the switch point it is e^v itself.
    for (double v : { -40.0, -17.4, -3.34145955276862 })
        EXPECT_EQ (ZeOverdrive::wrightOmega (v), std::exp (v)) << v;

    for (double v : { -3.3, -1.0, 0.0, 0.5, 3.0, 7.9, 8.0, 20.0, 300.0 })
        EXPECT_NEAR (ZeOverdrive::wrightOmega (v), exact (v), 0.05 * exact (v)) << v;

    // The pieces meet: the cubic guess starts near 0 where e^v takes over, and meets v - ln v at 8.
    const double low = -3.34145955276862;
    EXPECT_NEAR (ZeOverdrive::wrightOmega (std::nextafter (low, 0.0)), std::exp (low), 1e-5);
    EXPECT_NEAR (ZeOverdrive::wrightOmega (std::nextafter (8.0, 0.0)), ZeOverdrive::wrightOmega (8.0), 1e-3);
}

// Static characteristic of the clipper; these values depend on the single Newton step.
TEST (ZeOverdrive, StaticCharacteristic)
{
    const auto core = productClipper();
    const std::pair<double, double> points[] = { { 0.5, 0.4994 }, { 1.0, 0.7259 }, { 10.0, 0.8587 },
                                                 { -0.5, -0.4983 }, { -1.0, -0.6811 }, { -10.0, -0.7993 } };
    for (const auto& [u, f] : points)
        EXPECT_NEAR (core.characteristic (u), f, 5e-5) << u;

    // Asymmetric: the negative half-wave clips earlier and lower.
    for (double u : { 0.2, 0.5, 1.0, 3.0, 10.0 })
        EXPECT_GT (core.characteristic (u), -core.characteristic (-u)) << u;
}

// A loud slow sine comes out with its negative half-wave flattened lower than its positive one.
TEST (ZeOverdrive, LoudSineClipsAsymmetrically)
{
    auto core = productClipper();
    double highest = -1.0, lowest = 1.0;
    for (int i = 0; i < 48000; ++i)
    {
        const double y = core.clip (10.0 * std::sin (2.0 * testsignals::pi * 50.0 * i / 48000.0));
        highest = std::max (highest, y);
        lowest = std::min (lowest, y);
    }
    EXPECT_NEAR (highest, 0.8587, 1e-3);
    EXPECT_NEAR (lowest, -0.7993, 1e-3);
}

// Both branches meet at u = 0 with the same antiderivative value, so crossing zero with a tiny
// step gives the characteristic there and not the offset between the branches over the step.
TEST (ZeOverdrive, AntiderivativeIsContinuousAtZero)
{
    const auto core = productClipper();
    EXPECT_EQ (core.antiderivative (0.0), 0.0);
    EXPECT_LT (std::abs (core.antiderivative (-1.0e-300)), 1.0e-25);

    // Near zero both sides grow as u^2 / 2: the characteristic is u there. The negative branch
    // keeps its + R Is u term as the positive one has it, a slope offset of 2 R Is = 2e-9.
    for (double u : { 1.0e-6, 1.0e-9, 1.0e-11 })
    {
        EXPECT_NEAR (core.antiderivative (u), 0.5 * u * u, 1.0e-12 * u) << u;
        EXPECT_NEAR (core.antiderivative (-u), 0.5 * u * u - 2.0e-9 * u, 1.0e-12 * u) << u;
    }
}

// Away from zero the antiderivative keeps each branch's own shape: its difference quotient over a
// small step is the characteristic in the middle.
TEST (ZeOverdrive, AntiderivativeMatchesTheCharacteristic)
{
    const auto core = productClipper();
    for (double u : { -10.0, -1.0, -0.3, -0.01, 0.01, 0.3, 1.0, 10.0 })
    {
        const double h = 1.0e-5;
        const double slope = (core.antiderivative (u + h) - core.antiderivative (u - h)) / (2.0 * h);
        EXPECT_NEAR (slope, core.characteristic (u), 2e-3) << u;
    }
}

// Every anti-aliased output lies within the characteristic's values at the ends of its step; a
// note decaying through zero into exact silence never throws a spike past the clipper's ceiling.
// The slack covers the one-step omega: the antiderivative's slope strays from the characteristic by
// up to 2e-3 around the knee.
TEST_P (ZeOverdriveAtRate, DecayingNoteIntoSilenceStaysUnderTheCeiling)
{
    const double sampleRate = GetParam();
    for (double frequency : { 82.4, 440.0, 1318.5 })
    {
        auto core = productClipper();
        core.prepare (sampleRate);
        core.reset();

        const double decayPerSample = std::pow (10.0, -30.0 / 20.0 / sampleRate); // 30 dB per second
        const int length = (int) (12.0 * sampleRate);
        double amplitude = 10.0, previous = 0.0;
        const double ceiling = core.characteristic (10.0);
        const double slack = 3e-3;
        for (int i = 0; i < length + 1000; ++i)
        {
            const double u = i < length ? amplitude * std::sin (2.0 * testsignals::pi * frequency * i / sampleRate) : 0.0;
            amplitude *= decayPerSample;
            const double y = core.clip (u);
            const double a = core.characteristic (previous), b = core.characteristic (u);
            ASSERT_LE (std::abs (y), ceiling) << frequency << " Hz, sample " << i;
            ASSERT_GE (y, std::min (a, b) - 1e-3 * std::abs (a - b) - slack) << frequency << " Hz, sample " << i << ", u " << u;
            ASSERT_LE (y, std::max (a, b) + 1e-3 * std::abs (a - b) + slack) << frequency << " Hz, sample " << i << ", u " << u;
            previous = u;
        }
    }
}

// The same through the whole stage: after the note has died away, only its fading tail remains.
TEST_P (ZeOverdriveAtRate, DecayingNoteThroughTheStageEndsInSilence)
{
    const double sampleRate = GetParam();
    for (float drive : { 0.0f, 0.5f, 1.0f })
    {
        Overdrive stage (drive, 0.5f, 1.0f);
        stage.od.prepare (sampleRate);
        stage.od.reset();

        const int length = (int) (12.0 * sampleRate);
        std::vector<float> signal ((size_t) (length + sampleRate));
        double amplitude = 1.0;
        const double decayPerSample = std::pow (10.0, -25.0 / 20.0 / sampleRate); // 25 dB per second
        for (int i = 0; i < length; ++i)
        {
            signal[(size_t) i] = (float) (amplitude * std::sin (2.0 * testsignals::pi * 196.0 * i / sampleRate));
            amplitude *= decayPerSample;
        }
        run (stage.od, signal);

        EXPECT_LT (testsignals::peak (signal.data(), (int) signal.size()), 1.0f) << drive;
        // From -100 dB input on, the stage is linear: nothing above -60 dB may come out.
        const int quiet = (int) (100.0 / 25.0 * sampleRate);
        EXPECT_LT (testsignals::peak (signal.data() + quiet, (int) signal.size() - quiet), 1e-3f) << drive;
    }
}

// A constant input: the 500 Hz high-pass output settles until consecutive clipper inputs differ
// by less than 1e-12, and the midpoint takes over from the difference quotient.
TEST_P (ZeOverdriveAtRate, ConstantInputStaysFinite)
{
    const double sampleRate = GetParam();
    for (float dc : { 1.0f, -1.0f, 1.0e-3f, 0.0f })
    {
        Overdrive stage (1.0f, 1.0f, 1.0f);
        stage.od.prepare (sampleRate);
        stage.od.reset();
        std::vector<float> signal ((size_t) (3.0 * sampleRate), dc);
        run (stage.od, signal);
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_TRUE (std::isfinite (signal[i])) << dc << " at " << i;

        // The clipper input has settled to a constant and the 20 Hz high-pass removes what is left.
        EXPECT_LT (std::abs (stage.od.getCore().previousInput), 1e-12) << dc;
        EXPECT_LT (std::abs (signal.back()), 1e-3f) << dc;
    }
}

// In its linear region (tiny input) the core is the pre-gain through the 500 Hz high-pass and the
// anti-aliased clipper, which for f(u) = u is the average of two neighbouring samples, plus the dry
// path; then the 20 Hz high-pass and the drive low-pass, one-pole sections with w = 2 pi f T.
TEST_P (ZeOverdriveAtRate, SmallSignalResponseOfTheCore)
{
    const double sampleRate = GetParam();
    const double T = 1.0 / sampleRate;
    auto onePole = [T] (bool highPass, double cutoff, double frequency)
    {
        const double w = 2.0 * testsignals::pi * cutoff * T;
        const double b0 = highPass ? 2.0 / (w + 2.0) : w / (w + 2.0);
        const double b1 = highPass ? -b0 : b0;
        const double a1 = (2.0 - w) / (2.0 + w);
        const auto z1 = std::polar (1.0, -2.0 * testsignals::pi * frequency * T);
        return (b0 + b1 * z1) / (1.0 - a1 * z1);
    };

    for (double drive : { 0.0, 0.5, 1.0 })
    {
        auto core = productClipper();
        core.prepare (sampleRate);
        core.setDrive (drive);
        for (double frequency : { 100.0, 1000.0, 5000.0 })
        {
            core.reset();
            auto signal = testsignals::sine (frequency, sampleRate, (int) (sampleRate / 2), 1.0e-4f);
            core.process (signal.data(), (int) signal.size());

            const double preGain = std::pow (10.0, (24.0 * drive + 16.0) / 20.0);
            const auto average = 0.5 * (1.0 + std::polar (1.0, -2.0 * testsignals::pi * frequency * T));
            const auto expected = (preGain * onePole (true, 500.0, frequency) * average + ZeOverdrive_I::dryGain)
                                  * onePole (true, 20.0, frequency) * onePole (false, 6000.0 - 3000.0 * drive, frequency);
            const double measured = testsignals::magnitudeAt (signal, frequency, sampleRate, (int) signal.size() / 2) / 1.0e-4;
            EXPECT_NEAR (measured, std::abs (expected), 0.005 * std::abs (expected)) << drive << " " << frequency;
        }
    }
}

TEST_P (ZeOverdriveAtRate, DriveTable)
{
    const double sampleRate = GetParam();
    struct Row
    {
        float drive;
        double preGainDb, lowPassHz, compensationDb;
    };
    const Row rows[] = { { 0.0f, 16.0, 6000.0, -6.5 },    { 0.25f, 22.0, 5250.0, -8.05 }, { 0.5f, 28.0, 4500.0, -9.4 },
                         { 0.75f, 34.0, 3750.0, -10.35 }, { 1.0f, 40.0, 3000.0, -11.0 },  { -0.5f, 16.0, 6000.0, -6.5 },
                         { 1.5f, 40.0, 3000.0, -11.0 } };

    for (const auto& row : rows)
    {
        Overdrive stage (0.3f);
        stage.od.prepare (sampleRate);
        stage.od.parameterChanged ("odDrive", row.drive);
        float x = 0.0f;
        stage.od.process (&x, 1);

        const auto& core = stage.od.getCore();
        EXPECT_NEAR (toDb (core.preGain), row.preGainDb, 1e-9) << row.drive;
        EXPECT_NEAR (toDb (core.compensationGain), row.compensationDb, 1e-4) << row.drive;
        const double w = 2.0 * testsignals::pi * row.lowPassHz / sampleRate;
        EXPECT_NEAR (core.driveLowPass.b0, w / (w + 2.0), 1e-12) << row.drive;
        EXPECT_NEAR (core.driveLowPass.a1, (2.0 - w) / (2.0 + w), 1e-12) << row.drive;
        EXPECT_EQ (core.drive, std::clamp ((double) row.drive, 0.0, 1.0));
    }
}

TEST_P (ZeOverdriveAtRate, ToneAndLevel)
{
    const double sampleRate = GetParam();
    const std::pair<float, float> tones[] = { { 0.0f, 1000.0f }, { 0.5f, 2250.0f }, { 1.0f, 3500.0f }, { -1.0f, 1000.0f }, { 2.0f, 3500.0f } };
    for (const auto& [t, hz] : tones)
    {
        Overdrive stage (0.5f, t);
        stage.od.prepare (sampleRate);
        ZeBiquad reference;
        reference.setSampleRate (sampleRate);
        reference.setLowPass (hz, 0.707f, 1);
        const auto& tone = stage.od.getCore().tone;
        EXPECT_EQ (tone.order, 1u);
        EXPECT_EQ (tone.b0, reference.b0) << t;
        EXPECT_EQ (tone.minusA1, reference.minusA1) << t;
    }

    const std::pair<float, double> levels[] = { { 0.0f, -6.0 }, { 0.5f, -3.0 }, { 1.0f, 0.0 }, { -1.0f, -6.0 }, { 3.0f, 0.0 } };
    for (const auto& [l, dB] : levels)
    {
        Overdrive stage (0.5f, 0.5f, 0.2f);
        stage.od.prepare (sampleRate);
        stage.od.parameterChanged ("odLevel", l);
        float x = 0.0f;
        stage.od.process (&x, 1);
        EXPECT_NEAR (toDb (stage.od.getCore().levelGain), dB, 1e-5) << l;
    }
}

// The stage's output is the core, then the tone filter, then one gain (compensation x level).
TEST (ZeOverdrive, StageIsCoreThenToneThenGain)
{
    Overdrive stage (0.7f, 0.2f, 0.4f);
    stage.od.prepare (48000.0);
    stage.od.reset();

    auto reference = stage.od.getCore();
    auto input = testsignals::sine (220.0, 48000.0, 1024, 0.3f);
    auto expected = input;
    reference.process (expected.data(), 1024);
    reference.tone.processFirstOrder (expected.data(), 1024);
    const float gain = reference.compensationGain * reference.levelGain;
    for (auto& x : expected)
        x *= gain;

    run (stage.od, input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (input[i], expected[i]) << i;
}

// Settings from a listener on any thread are applied by the next block, not before.
TEST (ZeOverdrive, ListenerChangesApplyAtTheNextBlock)
{
    Overdrive stage (0.0f, 0.0f, 0.0f);
    stage.od.prepare (48000.0);
    const auto before = stage.od.getCore();

    stage.od.parameterChanged ("odDrive", 1.0f);
    stage.od.parameterChanged ("odTone", 1.0f);
    stage.od.parameterChanged ("odLevel", 1.0f);
    stage.od.parameterChanged ("isOverdriveOn", 0.0f);
    EXPECT_EQ (stage.od.getCore().preGain, before.preGain);
    EXPECT_EQ (stage.od.getCore().tone.b0, before.tone.b0);
    EXPECT_EQ (stage.od.getCore().levelGain, before.levelGain);

    float x = 0.0f;
    stage.od.process (&x, 0);
    EXPECT_NEAR (toDb (stage.od.getCore().preGain), 40.0, 1e-9);
    EXPECT_NE (stage.od.getCore().tone.b0, before.tone.b0);
    EXPECT_EQ (stage.od.getCore().levelGain, 1.0f);
}

TEST (ZeOverdrive, ConstructionAndReset)
{
    ZeOverdrive plain;
    EXPECT_EQ (plain.samplePeriod, 1.0 / 48000.0);
    EXPECT_EQ (plain.positive.ideality, 1.44);
    EXPECT_EQ (plain.negative.ideality, 1.44);
    EXPECT_EQ (plain.dryGain, 10.0);
    EXPECT_EQ (plain.preGain, 1.0);
    EXPECT_EQ (plain.drive, 0.5);
    EXPECT_EQ (plain.levelGain, 0.5f);
    EXPECT_EQ (plain.compensationGain, 1.0f);

    const double n = 1.34;
    const double nVt = n * 26.0e-3;
    Overdrive stage;
    const auto& branch = stage.od.getCore().negative;
    EXPECT_EQ (branch.ideality, n);
    EXPECT_DOUBLE_EQ (branch.nVt, nVt);
    EXPECT_DOUBLE_EQ (branch.inverseNVt, 1.0 / nVt);
    EXPECT_DOUBLE_EQ (branch.minusHalfNVtSquared, -nVt * nVt / 2.0);
    EXPECT_DOUBLE_EQ (branch.lambda, std::log (1.0e-9 / nVt) + 1.0e-9 / nVt);
    EXPECT_NEAR (stage.od.getCore().dryGain, 0.3162278, 1e-7);

    stage.od.prepare (48000.0);
    auto signal = testsignals::sine (300.0, 48000.0, 500, 0.5f);
    run (stage.od, signal);
    const auto& core = stage.od.getCore();
    EXPECT_NE (core.previousInput, 0.0);
    stage.od.reset();
    EXPECT_EQ (core.previousInput, 0.0);
    EXPECT_EQ (core.previousAntiderivative, 0.0);
    for (const auto* section : { &core.highPass500, &core.highPass20, &core.driveLowPass })
    {
        EXPECT_EQ (section->x1, 0.0);
        EXPECT_EQ (section->y1, 0.0);
    }
    EXPECT_EQ (core.tone.x1, 0.0f);
    EXPECT_EQ (core.tone.y0, 0.0f);
}

TEST (ZeOverdrive, EmptyBlockChangesNothing)
{
    Overdrive stage;
    stage.od.prepare (48000.0);
    auto signal = testsignals::sine (300.0, 48000.0, 500, 0.5f);
    run (stage.od, signal);
    const auto before = stage.od.getCore();
    stage.od.process (signal.data(), 0);
    stage.od.process (signal.data(), -1);
    EXPECT_EQ (stage.od.getCore().previousInput, before.previousInput);
    EXPECT_EQ (stage.od.getCore().highPass500.y1, before.highPass500.y1);
    EXPECT_EQ (stage.od.getCore().tone.y0, before.tone.y0);
}

// The core works through a block in stretches, pass by pass; every value must still be the one a
// sample-by-sample run of its parts gives, whatever the block length (stretch boundaries inside
// and across blocks), including long silence, where the clipper's steps fall below the
// ill-conditioned limit and it takes the midpoint.
TEST (ZeOverdrive, CoreGivesTheSampleBySampleOutputForEveryBlockLength)
{
    std::vector<float> signal = testsignals::pluckedStrings (48000.0, 12000, 0.8f);
    signal.resize (30000, 0.0f);
    const auto tail = testsignals::sine (220.0, 48000.0, 3000, 0.3f);
    signal.insert (signal.end(), tail.begin(), tail.end());

    for (const int block : { 1, 2, 63, 64, 65, 127, 512, 4096 })
    {
        ZeOverdrive core = productClipper();
        core.prepare (48000.0);
        core.setDrive (0.8);
        ZeOverdrive reference = core;

        std::vector<float> out (signal);
        for (size_t start = 0; start < out.size(); start += (size_t) block)
            core.process (out.data() + start, (int) std::min<size_t> ((size_t) block, out.size() - start));

        int mismatches = 0;
        for (size_t i = 0; i < signal.size(); ++i)
        {
            const double x = signal[i];
            double z = reference.clip (reference.highPass500.process (x * reference.preGain)) + x * reference.dryGain;
            z = reference.highPass20.process (z);
            z = reference.driveLowPass.process (z);
            if (out[i] != static_cast<float> (z) && mismatches++ == 0)
                ADD_FAILURE() << "block " << block << ", sample " << i << ": " << out[i] << " against " << z;
        }
        EXPECT_EQ (mismatches, 0) << "block " << block;
        EXPECT_EQ (core.previousInput, reference.previousInput) << "block " << block;
        EXPECT_EQ (core.previousAntiderivative, reference.previousAntiderivative) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeOverdriveAtRate, ::testing::ValuesIn (overdriveRates));
