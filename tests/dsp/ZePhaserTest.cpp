/*
 * Tests the phaser stage through a rig built from a sample rate and level, rate and depth
 * settings, reading the core's all-pass coefficients, level, compensation gain and LFO. The
 * rate-parameterised suite checks the sweep range, exact bypass at level zero, the static all-pass
 * notches and stability under noise. The table suite checks how one setting maps to a sweep rate
 * and a compensation gain. The last two tests check that switching on and listener changes only
 * take effect when the stage next processes.
 */
#include "dsp/ZePhaser_I.h"
#include "support/TestSignals.h"
#include "ModulationStageRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr double sampleRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };

using PhaserRig = ModulationStageRig<ZePhaser_I>;

// The coefficient of a first-order all-pass (g - 1/z) / (1 - g/z) breaking at f, in double.
double coefficientAt (double f, double sampleRate)
{
    // Example: 1600 Hz at 48 kHz gives t = tan(0.10472) = 0.10510 and g = 0.89490 / 1.10510 =
    // 0.80978, the first case below; higher frequencies give smaller g.
    const double t = std::tan (testsignals::pi * f / sampleRate);
    return (1.0 - t) / (1.0 + t);
}

class PhaserAtRate : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST (ZePhaser, CoefficientAt48kHz)
{
    struct Case { float frequency; float g; };
    // The second argument is pi over the sample rate, not the rate itself.
    for (auto c : { Case { 1600.0f, 0.80978f }, Case { 200.0f, 0.97416f }, Case { 3000.0f, 0.66818f } })
        EXPECT_NEAR (ZePhaser::allPassCoefficient (c.frequency, 3.14159265f / 48000.0f), c.g, 5e-6f) << c.frequency;
}

TEST_P (PhaserAtRate, FullDepthSweepsTheBreakFrequencies)
{
    // Left 200 ... 3000 Hz, right 400 ... 3200 Hz: watch the coefficients over one whole cycle.
    const double sr = GetParam();
    PhaserRig rig (sr, 0.8f, 1.0f, 1.0f); // 2 Hz
    float gMin[2] = { 1.0f, 1.0f }, gMax[2] = { -1.0f, -1.0f };
    // At 2 Hz one cycle lasts sr / 2 samples, so one sample more visits both extremes, with the
    // coefficients read after each single-sample call.
    const int period = (int) std::ceil (sr / 2.0);
    for (int n = 0; n <= period; ++n)
    {
        float l = 0.0f, r = 0.0f;
        rig.stage.processStereo (&l, &r, 1);
        for (int chain = 0; chain < 2; ++chain)
        {
            gMin[chain] = std::min (gMin[chain], rig.stage.getCore().getCoefficient (chain));
            gMax[chain] = std::max (gMax[chain], rig.stage.getCore().getCoefficient (chain));
        }
    }
    // Coefficients fall as frequency rises, so the smallest belongs to the top of the sweep and
    // the largest to the bottom.
    EXPECT_NEAR (gMin[0], coefficientAt (3000.0, sr), 2e-5);
    EXPECT_NEAR (gMax[0], coefficientAt (200.0, sr), 2e-5);
    EXPECT_NEAR (gMin[1], coefficientAt (3200.0, sr), 2e-5);
    EXPECT_NEAR (gMax[1], coefficientAt (400.0, sr), 2e-5);
}

TEST_P (PhaserAtRate, LevelZeroPassesTheInputBitForBit)
{
    const double sr = GetParam();
    PhaserRig rig (sr, 0.0f, 1.0f, 1.0f);
    const auto input = testsignals::noise ((int) (0.2 * sr), 1.0f, 5u);
    const auto monoOut = rig.mono (input);
    // memcmp demands exact equality, so at level zero neither the mono nor the stereo path may
    // change a single bit.
    EXPECT_EQ (std::memcmp (monoOut.data(), input.data(), input.size() * sizeof (float)), 0);

    auto left = input, right = testsignals::noise ((int) input.size(), 1.0f, 6u);
    const auto rightIn = right;
    rig.stage.processStereo (left.data(), right.data(), (int) left.size());
    EXPECT_EQ (std::memcmp (left.data(), input.data(), input.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (right.data(), rightIn.data(), right.size() * sizeof (float)), 0);
}

TEST_P (PhaserAtRate, DepthZeroIsAStaticAllPassNotchedAtTheCentres)
{
    const double sr = GetParam();
    // -2 dB is the compensation the setting table gives for level 1; skip leaves out the first 0.1
    // s of each measurement while the all-pass states settle.
    const double compensation = std::pow (10.0, -2.0 / 20.0); // level 1
    const int length = (int) (0.5 * sr), skip = (int) (0.1 * sr);

    // The all-pass path alone, (output / compensation - input) at level 1, has unit gain everywhere.
    for (double f : { 100.0, 440.0, 1600.0, 1800.0, 5000.0, 15000.0 })
    {
        PhaserRig rig (sr, 1.0f, 0.5f, 0.0f);
        const auto x = testsignals::sine (f, sr, length, 0.5f);
        auto left = x, right = x;
        rig.stage.processStereo (left.data(), right.data(), length);
        for (int n = 0; n < length; ++n)
        {
            left[(size_t) n] = (float) (left[(size_t) n] / compensation - x[(size_t) n]);
            right[(size_t) n] = (float) (right[(size_t) n] / compensation - x[(size_t) n]);
        }
        EXPECT_NEAR (testsignals::magnitudeAt (left, f, sr, skip), 0.5, 1e-3) << f << " Hz left";
        EXPECT_NEAR (testsignals::magnitudeAt (right, f, sr, skip), 0.5, 1e-3) << f << " Hz right";
    }

    // Six stages turn the phase by half a turn at their break frequency: the dry signal cancels.
    struct Side { double notch, other; };
    // Left centres on 1600 Hz and right on 1800 Hz; only the channel whose centre is being played
    // is checked on each side.
    const Side sides[] = { { 1600.0, 1800.0 }, { 1800.0, 1600.0 } };
    for (int side = 0; side < 2; ++side)
    {
        PhaserRig atNotch (sr, 1.0f, 0.5f, 0.0f), elsewhere (sr, 1.0f, 0.5f, 0.0f);
        auto notchL = testsignals::sine (sides[side].notch, sr, length, 0.5f), notchR = notchL;
        auto otherL = testsignals::sine (sides[side].other, sr, length, 0.5f), otherR = otherL;
        atNotch.stage.processStereo (notchL.data(), notchR.data(), length);
        elsewhere.stage.processStereo (otherL.data(), otherR.data(), length);
        const auto& notched = side == 0 ? notchL : notchR;
        const auto& passed = side == 0 ? otherL : otherR;
        // Below 1 % of the 0.5 input counts as cancelled, while the other centre must keep more
        // than 10 %.
        EXPECT_LT (testsignals::magnitudeAt (notched, sides[side].notch, sr, skip), 0.5 * 0.01) << "side " << side;
        EXPECT_GT (testsignals::magnitudeAt (passed, sides[side].other, sr, skip), 0.5 * 0.1) << "side " << side;
    }

    // The mono chain is the left one.
    PhaserRig mono (sr, 1.0f, 0.5f, 0.0f);
    const auto y = mono.mono (testsignals::sine (1600.0, sr, length, 0.5f));
    EXPECT_LT (testsignals::magnitudeAt (y, 1600.0, sr, skip), 0.5 * 0.01);
}

TEST_P (PhaserAtRate, NoiseStaysBoundedAndFinite)
{
    const double sr = GetParam();
    PhaserRig rig (sr, 1.0f, 1.0f, 1.0f);
    auto left = testsignals::noise ((int) sr, 1.0f, 9u), right = left;
    rig.stage.processStereo (left.data(), right.data(), (int) left.size());
    for (size_t n = 0; n < left.size(); ++n)
        ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << n;
    EXPECT_LT (testsignals::peak (left.data(), (int) left.size()), 4.0f);
}

// Every PhaserAtRate test runs once for each of the eleven rates.
INSTANTIATE_TEST_SUITE_P (SampleRates, PhaserAtRate, ::testing::ValuesIn (sampleRates));

namespace
{
struct SettingCase
{
    // x is the setting used as the level in one test and as the rate in the other; rateHz and
    // compensationDb are what that setting must produce.
    float x;
    double rateHz, compensationDb;
};

std::ostream& operator<< (std::ostream& os, const SettingCase& c)
{
    return os << "setting " << c.x;
}

class PhaserSetting : public ::testing::TestWithParam<SettingCase>
{
};
} // namespace

TEST_P (PhaserSetting, CompensationFollowsTheLevel)
{
    // At DC each stage gives -1, six of them +1: the output is (1 + level) x compensation.
    const auto c = GetParam();
    PhaserRig rig (48000.0, c.x, 0.5f, 0.0f);
    const auto y = rig.mono (std::vector<float> (4800, 0.5f));
    // After 0.1 s of constant 0.5 the last sample is the settled DC output. For example, x = 1
    // expects 0.5 x 2 x 10^(-2/20), which is -2 dB against 0.5 x 2.
    EXPECT_NEAR (20.0 * std::log10 (y.back() / (0.5 * (1.0 + c.x))), c.compensationDb, 1e-4);
}

TEST_P (PhaserSetting, RateSetsTheSweepFrequency)
{
    // From phase 0 the break frequency rises above the centre and comes back to it after half a
    // cycle; an upward crossing of the centre's coefficient marks that moment.
    const auto c = GetParam();
    const double sr = 48000.0;
    PhaserRig rig (sr, 0.8f, c.x, 1.0f);

    float x = 0.0f;
    rig.stage.processMono (&x, 1);
    // The first sample's coefficient must be that of the left chain's 1600 Hz centre, and it
    // serves as the reference for the crossing search.
    const float centre = rig.stage.getCore().getCoefficient (0);
    EXPECT_NEAR (centre, coefficientAt (1600.0, sr), 1e-6);

    // limit is one full cycle in samples; if no crossing is found, halfCycle stays -1 and the
    // assertion below fails.
    const int limit = (int) (sr / c.rateHz);
    int halfCycle = -1;
    for (int n = 1; n < limit && halfCycle < 0; ++n)
    {
        rig.stage.processMono (&x, 1);
        if (rig.stage.getCore().getCoefficient (0) >= centre)
            halfCycle = n;
    }
    // Example: at 2 Hz the crossing comes near 12 000 samples, and 48 000 / (2 x 12 000) gives 2
    // Hz.
    ASSERT_GT (halfCycle, 0);
    // The phase is a float sum: over the 400 000 samples of the slowest half cycle its rounding
    // shifts the rate by about 0.2 %.
    EXPECT_NEAR (sr / (2.0 * halfCycle), c.rateHz, 5e-3 * c.rateHz);
}

INSTANTIATE_TEST_SUITE_P (Table, PhaserSetting,
                          ::testing::Values (SettingCase { 0.0f, 0.06, 0.0 }, SettingCase { 0.25f, 0.545, 0.0 },
                                             SettingCase { 0.5f, 1.03, 0.0 }, SettingCase { 0.75f, 1.515, -1.0 },
                                             SettingCase { 1.0f, 2.0, -2.0 }));

TEST (ZePhaser_I, SwitchingOnStartsFromSilenceAtTheNextRun)
{
    PhaserRig used (48000.0, 0.8f, 0.7f, 0.9f);
    auto oldLeft = testsignals::noise (5000, 1.0f, 21u), oldRight = testsignals::noise (5000, 1.0f, 23u);
    used.stage.processStereo (oldLeft.data(), oldRight.data(), 5000);
    const float phase = used.stage.getCore().getLfo().phase;
    // Because the phase has moved, the later match with a fresh stage proves a reset rather than
    // passing trivially.
    ASSERT_NE (phase, 0.0f);

    // The listener only asks: until the stage runs again, the sweep stays where it is.
    used.set ("isPhaserOn", used.on, 0.0f);
    used.set ("isPhaserOn", used.on, 1.0f);
    EXPECT_EQ (used.stage.getCore().getLfo().phase, phase);

    // From the next run on it plays exactly as a fresh stage: phase and all-pass states cleared.
    PhaserRig fresh (48000.0, 0.8f, 0.7f, 0.9f);
    const auto input = testsignals::noise (4000, 1.0f, 22u);
    // Both rigs get the same input and settings, so bit-exact outputs mean no state survives from
    // the earlier run.
    auto usedL = input, usedR = input, freshL = input, freshR = input;
    used.stage.processStereo (usedL.data(), usedR.data(), (int) input.size());
    fresh.stage.processStereo (freshL.data(), freshR.data(), (int) input.size());
    EXPECT_EQ (std::memcmp (usedL.data(), freshL.data(), input.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (usedR.data(), freshR.data(), input.size() * sizeof (float)), 0);
}

TEST (ZePhaser_I, ListenerChangesTakeEffectAtTheNextRun)
{
    PhaserRig rig (48000.0, 0.8f, 0.5f, 0.5f);
    rig.set ("phaserLevel", rig.level, 1.0f);
    rig.set ("phaserRate", rig.rate, 0.25f);
    rig.set ("phaserDepth", rig.depth, 0.25f);
    rig.stage.parameterChanged ("isPhaserMonoStereo", 2.0f); // not listened to
    // The listener only stores the new level; the core keeps 0.8 until the stage processes again.
    EXPECT_FLOAT_EQ (rig.stage.getCore().getLevel(), 0.8f);

    float x = 0.0f;
    rig.stage.processMono (&x, 1);
    const auto& core = rig.stage.getCore();
    EXPECT_EQ (core.getLevel(), 1.0f);
    EXPECT_FLOAT_EQ (core.getCompensationGain(), std::pow (10.0f, -0.1f));
    // Setting 0.25 maps to the table's 0.545 Hz, and depth 0.25 to 350 Hz, a quarter of the 1400
    // Hz the full sweep spans on each side of 1600 Hz.
    EXPECT_FLOAT_EQ (core.getLfo().frequency, 0.545f);
    EXPECT_FLOAT_EQ (core.getLfo().depth, 350.0f);
}
