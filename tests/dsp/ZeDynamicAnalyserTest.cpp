#include "dsp/ZeDynamicAnalyser.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// Well above the crossover (lead) and well below it (rhythm).
constexpr double leadHz = 2000.0;
constexpr double rhythmHz = 100.0;

struct AnalyserRig
{
    explicit AnalyserRig (double rate, float balance = 0.5f, float smoothing = 0.5f) : sampleRate (rate)
    {
        analyser.prepare (rate);
        analyser.setBalance (balance);
        analyser.setWindows (smoothing);
        analyser.setEnabled (true);
    }

    // Feeds a tone (frequency 0: silence) for a number of seconds in blocks of 256.
    void feed (double frequency, double seconds, float amplitude = 0.5f, float gain = 1.0f)
    {
        const int length = (int) std::lround (seconds * sampleRate);
        feedSamples (frequency, length, amplitude, gain);
    }

    void feedSamples (double frequency, int length, float amplitude = 0.5f, float gain = 1.0f)
    {
        const auto signal = frequency > 0.0 ? testsignals::sine (frequency, sampleRate, length, amplitude)
                                            : std::vector<float> ((size_t) length, 0.0f);
        const auto before = signal;
        for (int start = 0; start < length; start += 256)
            analyser.process (signal.data() + start, gain, juce::jmin (256, length - start));
        EXPECT_EQ (signal, before); // the analyser only listens
    }

    // The longest decision window (1.8 s) plus the longest band window (0.55 s): long enough for
    // any steady decision to fill the share at any "dynSmooth".
    static double settleSeconds() { return 1.8 + 0.55 + 0.05; }

    double sampleRate;
    ZeDynamicAnalyser analyser;
};
} // namespace

TEST (ZeDynamicAnalyser, ConstructionValues)
{
    ZeDynamicAnalyser analyser;
    EXPECT_FALSE (analyser.isEnabled());
    EXPECT_EQ (analyser.getSampleRate(), 48000.0f);
    EXPECT_EQ (analyser.getBandWindow(), 21599);
    EXPECT_EQ (analyser.getDecisionWindow(), 48000);
    EXPECT_EQ (analyser.getLowWeight(), 2.0f);
    EXPECT_EQ (analyser.getHighWeight(), 3.0f);
    EXPECT_EQ (analyser.getAnalysis(), 0.0f);
    EXPECT_EQ (analyser.getLowPass().b0, 0.0f);
}

//==================================================================================================
struct WindowCase
{
    float smoothing;
    double rate;
    int band, decision;
    // The longest windows at the rate: 0.55 s and 1.8 s.
    int bandCapacity, decisionCapacity;
};

class ZeDynamicAnalyserWindows : public ::testing::TestWithParam<WindowCase> {};

// 0.35 s to 0.55 s for the bands, 0.3 s to 1.8 s for the decisions; the rings hold the longest
// windows of the prepared rate, also far above 200 kHz.
TEST_P (ZeDynamicAnalyserWindows, LengthsFollowSmoothingAndRate)
{
    const auto& c = GetParam();
    EXPECT_EQ (ZeDynamicAnalyser::bandWindowFor (c.smoothing, (float) c.rate), c.band);
    EXPECT_EQ (ZeDynamicAnalyser::decisionWindowFor (c.smoothing, (float) c.rate), c.decision);

    ZeDynamicAnalyser analyser;
    analyser.prepare (c.rate);
    analyser.setWindows (c.smoothing);
    EXPECT_EQ (analyser.getBandWindow(), c.band);
    EXPECT_EQ (analyser.getDecisionWindow(), c.decision);
    EXPECT_EQ (analyser.getBandCapacity(), c.bandCapacity);
    EXPECT_EQ (analyser.getDecisionCapacity(), c.decisionCapacity);
}

INSTANTIATE_TEST_SUITE_P (Table, ZeDynamicAnalyserWindows, ::testing::Values (
    WindowCase { 0.5f, 48000.0, 21600, 50400, 26400, 86400 },
    WindowCase { 0.0f, 48000.0, 16800, 14400, 26400, 86400 },
    WindowCase { 1.0f, 48000.0, 26400, 86400, 26400, 86400 },
    WindowCase { 0.5f, 44100.0, 19845, 46305, 24255, 79380 },
    WindowCase { 0.0f, 8000.0, 2800, 2400, 4400, 14400 },
    WindowCase { 1.0f, 88200.0, 48510, 158760, 48510, 158760 },
    WindowCase { 1.0f, 192000.0, 105600, 345600, 105600, 345600 },
    WindowCase { 1.0f, 384000.0, 211200, 691200, 211200, 691200 },
    // Out-of-range and NaN values stay inside the rings.
    WindowCase { 2.0f, 48000.0, 26400, 86400, 26400, 86400 },
    WindowCase { -1.0f, 48000.0, 16800, 14400, 26400, 86400 },
    WindowCase { std::nanf (""), 48000.0, 16800, 14400, 26400, 86400 }));

//==================================================================================================
struct CrossoverCase
{
    float balance;
    double frequency;
    bool lead;
};

class ZeDynamicAnalyserCrossover : public ::testing::TestWithParam<std::tuple<double, CrossoverCase>> {};

// The crossover falls from 700 Hz to 500 Hz as the balance rises while the high band's weight
// grows from 2 to 3.5: at balance 0 the decision turns at 700 Hz, at balance 1 at about 435 Hz
// (where the fourth-order band ratio (f / 500)^4 meets 2 / 3.5).
TEST_P (ZeDynamicAnalyserCrossover, DecisionTurnsAtTheWeightedCrossover)
{
    const auto rate = std::get<0> (GetParam());
    const auto& c = std::get<1> (GetParam());
    AnalyserRig rig (rate, c.balance);
    EXPECT_FLOAT_EQ (rig.analyser.getHighWeight(), 2.0f + 1.5f * c.balance);

    rig.feed (c.frequency, 0.6);
    EXPECT_EQ (rig.analyser.getLead(), c.lead ? 1.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeDynamicAnalyserCrossover, ::testing::Combine (::testing::ValuesIn (rates), ::testing::Values (
    CrossoverCase { 0.0f, 640.0, false },
    CrossoverCase { 0.0f, 760.0, true },
    CrossoverCase { 1.0f, 400.0, false },
    CrossoverCase { 1.0f, 475.0, true },
    CrossoverCase { 0.5f, rhythmHz, false },
    CrossoverCase { 0.5f, leadHz, true })));

//==================================================================================================
struct BandCase
{
    double rate;
    float balance;
};

class ZeDynamicAnalyserBands : public ::testing::TestWithParam<BandCase> {};

// The crossover pair is the cookbook low- and high-pass at 700 - 200 b Hz with Q 0.707, here in
// double precision from the formulas themselves.
TEST_P (ZeDynamicAnalyserBands, CrossoverIsTheCookbookPair)
{
    const auto& c = GetParam();
    ZeDynamicAnalyser analyser;
    analyser.prepare (c.rate);
    analyser.setBalance (c.balance);

    const double w = 2.0 * testsignals::pi * (700.0 - 200.0 * c.balance) / c.rate;
    const double alpha = std::sin (w) * 0.5 / 0.707;
    const double a0 = 1.0 + alpha;
    const double minusA1 = 2.0 * std::cos (w) / a0;
    const double minusA2 = -(1.0 - alpha) / a0;
    const double lowB0 = (1.0 - std::cos (w)) / 2.0 / a0;
    const double highB0 = (1.0 + std::cos (w)) / 2.0 / a0;

    const auto& low = analyser.getLowPass();
    const auto& high = analyser.getHighPass();
    const double tolerance = 2e-6;
    // 1 - cos w cancels in single precision (w is 0.1 rad or less): the rounding of cos w, half a
    // unit in the last place of 1 (6e-8), stays in the low-pass numerator whole.
    const double lowTolerance = 3e-8 + tolerance * lowB0;
    EXPECT_NEAR (low.minusA1, minusA1, tolerance);
    EXPECT_NEAR (low.minusA2, minusA2, tolerance);
    EXPECT_NEAR (low.b0, lowB0, lowTolerance);
    EXPECT_NEAR (low.b1, 2.0 * lowB0, 2.0 * lowTolerance);
    EXPECT_NEAR (low.b2, lowB0, lowTolerance);
    EXPECT_NEAR (high.minusA1, minusA1, tolerance);
    EXPECT_NEAR (high.minusA2, minusA2, tolerance);
    EXPECT_NEAR (high.b0, highB0, tolerance);
    EXPECT_NEAR (high.b1, -2.0 * highB0, 2.0 * tolerance);
    EXPECT_NEAR (high.b2, highB0, tolerance);
    EXPECT_EQ (analyser.getHighWeight(), 2.0f + 1.5f * c.balance);
}

INSTANTIATE_TEST_SUITE_P (Table, ZeDynamicAnalyserBands, ::testing::Values (
    BandCase { 48000.0, 0.0f }, BandCase { 48000.0, 0.5f }, BandCase { 48000.0, 1.0f },
    BandCase { 44100.0, 0.25f }, BandCase { 192000.0, 1.0f }, BandCase { 8000.0, 0.0f }));

//==================================================================================================
class ZeDynamicAnalyserRates : public ::testing::TestWithParam<double> {};

// The share's square root: about sqrt(1/2) after half a window of lead, 1 after a whole one, and
// back to 0 after a whole window of rhythm.
TEST_P (ZeDynamicAnalyserRates, SteadyPlayingFillsTheShare)
{
    AnalyserRig rig (GetParam());
    // "dynSmooth" 0.5: 1.5 x 0.5 + 0.3 = 1.05 s of decisions.
    const int window = (int) (1.05 * GetParam());

    rig.feedSamples (leadHz, window / 2);
    EXPECT_NEAR (rig.analyser.getAnalysis(), std::sqrt (0.5), 0.01);
    rig.feedSamples (leadHz, window / 2 + 100);
    EXPECT_GT (rig.analyser.getAnalysis(), 0.9999f);
    EXPECT_LE (rig.analyser.getAnalysis(), 1.0001f);

    rig.feed (rhythmHz, AnalyserRig::settleSeconds());
    EXPECT_LT (rig.analyser.getAnalysis(), 0.01f);
}

// A pause keeps the last decision, so the share drifts towards it.
TEST_P (ZeDynamicAnalyserRates, PauseKeepsTheLastDecision)
{
    AnalyserRig rig (GetParam());
    rig.feed (leadHz, 0.3);
    rig.feed (0.0, AnalyserRig::settleSeconds());
    EXPECT_GT (rig.analyser.getAnalysis(), 0.999f);

    rig.feed (rhythmHz, 0.3);
    rig.feed (0.0, AnalyserRig::settleSeconds());
    EXPECT_LT (rig.analyser.getAnalysis(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeDynamicAnalyserRates, ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0));

//==================================================================================================
// The bands are judged after the input gain: a tone too quiet to decide anything decides once it
// is boosted.
TEST (ZeDynamicAnalyser, InputGainScalesTheBands)
{
    AnalyserRig quiet (48000.0);
    quiet.feed (leadHz, AnalyserRig::settleSeconds(), 0.002f, 1.0f);
    EXPECT_EQ (quiet.analyser.getAnalysis(), 0.0f);

    AnalyserRig boosted (48000.0);
    boosted.feed (leadHz, AnalyserRig::settleSeconds(), 0.002f, 10.0f);
    EXPECT_GT (boosted.analyser.getAnalysis(), 0.999f);
}

TEST (ZeDynamicAnalyser, DisabledDoesNoWork)
{
    AnalyserRig rig (48000.0);
    rig.analyser.setEnabled (false);
    rig.feed (leadHz, AnalyserRig::settleSeconds());
    EXPECT_EQ (rig.analyser.getAnalysis(), 0.0f);
    EXPECT_EQ (rig.analyser.getLead(), 0.0f);
}

// A reset asked for elsewhere reads as 0 at once and clears the state at the next block.
TEST (ZeDynamicAnalyser, ResetRequestIsCarriedOutByTheNextBlock)
{
    AnalyserRig rig (48000.0);
    rig.feed (leadHz, AnalyserRig::settleSeconds());
    ASSERT_GT (rig.analyser.getAnalysis(), 0.999f);

    rig.analyser.requestReset();
    EXPECT_EQ (rig.analyser.getAnalysis(), 0.0f);
    EXPECT_EQ (rig.analyser.getLead(), 1.0f);

    const int tenth = 50400 / 10;
    rig.feedSamples (leadHz, tenth);
    EXPECT_NEAR (rig.analyser.getAnalysis(), std::sqrt (0.1), 0.01);
}

TEST (ZeDynamicAnalyser, BalanceRequestIsCarriedOutByTheNextBlock)
{
    AnalyserRig rig (48000.0, 0.0f);
    const auto before = rig.analyser.getLowPass().b0;

    rig.analyser.requestBalance (1.0f);
    EXPECT_EQ (rig.analyser.getHighWeight(), 2.0f);
    EXPECT_EQ (rig.analyser.getLowPass().b0, before);

    rig.feedSamples (0.0, 16);
    EXPECT_EQ (rig.analyser.getHighWeight(), 3.5f);
    EXPECT_LT (rig.analyser.getLowPass().b0, before); // lower crossover
}

//==================================================================================================
struct SmoothMove
{
    float from, to;
};

class ZeDynamicAnalyserSmooth : public ::testing::TestWithParam<std::tuple<double, SmoothMove>> {};

// Turning Smooth mid-solo keeps the rings, the sums and the indices: the share of a steady lead
// stays where it was (it does not drop to 0 and climb back over a window, nor shrink by the
// ratio of the window lengths), in every block after the move.
TEST_P (ZeDynamicAnalyserSmooth, SteadyLeadKeepsItsShareWhileSmoothMoves)
{
    const double rate = std::get<0> (GetParam());
    const auto& move = std::get<1> (GetParam());
    AnalyserRig rig (rate, 0.5f, move.from);
    rig.feed (leadHz, AnalyserRig::settleSeconds());
    const float before = rig.analyser.getAnalysis();
    ASSERT_GT (before, 0.999f);

    rig.analyser.requestWindows (move.to);
    const auto signal = testsignals::sine (leadHz, rate, (int) (0.5 * rate), 0.5f);
    for (int start = 0; start + 256 <= (int) signal.size(); start += 256)
    {
        rig.analyser.process (signal.data() + start, 1.0f, 256);
        ASSERT_NEAR (rig.analyser.getAnalysis(), before, 0.02f) << "after sample " << start + 256;
    }
    EXPECT_EQ (rig.analyser.getDecisionWindow(), (int) ((1.5 * move.to + 0.3) * rate));
}

INSTANTIATE_TEST_SUITE_P (Moves, ZeDynamicAnalyserSmooth, ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0), ::testing::Values (
    SmoothMove { 0.5f, 1.0f },
    SmoothMove { 0.5f, 0.0f },
    SmoothMove { 1.0f, 0.0f },
    SmoothMove { 0.0f, 1.0f },
    SmoothMove { 0.5f, 0.55f },
    SmoothMove { 0.5f, 0.45f })));

// A shorter window forgets within its own length: the squares it no longer holds leave the sums,
// so rhythm playing after a solo reads as rhythm one short window later, as if the window had
// always been short.
TEST (ZeDynamicAnalyser, ShorterWindowLeavesNoSquaresBehind)
{
    AnalyserRig rig (48000.0, 0.5f, 1.0f);
    rig.feed (leadHz, AnalyserRig::settleSeconds());
    ASSERT_GT (rig.analyser.getAnalysis(), 0.999f);

    rig.analyser.requestWindows (0.0f);
    rig.feedSamples (rhythmHz, 16);
    EXPECT_EQ (rig.analyser.getBandWindow(), 16800);
    EXPECT_EQ (rig.analyser.getDecisionWindow(), 14400);

    // 0.35 s of band window and 0.3 s of decisions.
    rig.feed (rhythmHz, 0.35 + 0.3 + 0.02);
    EXPECT_LT (rig.analyser.getAnalysis(), 0.01f);
}

// A longer window takes in the decisions it now covers. Rhythm, then 1 s of lead at Smooth 0
// (band window 0.35 s): the decisions turn to lead once 3 sqrt(H) >= 2 sqrt(L), with the high
// band's mean square rising as t / 0.35 and the low band's falling as 1 - t / 0.35 (equal levels
// through both crossovers), that is after 0.35 x 4 / 13 = 0.108 s. Moved to Smooth 1, the 1.8 s
// window holds 0.892 s of lead: a share of 0.496, whose root is 0.704.
TEST (ZeDynamicAnalyser, LongerWindowTakesInTheDecisionsItNowCovers)
{
    AnalyserRig rig (48000.0, 0.5f, 0.0f);
    rig.feed (rhythmHz, 2.0);
    rig.feed (leadHz, 1.0);
    ASSERT_GT (rig.analyser.getAnalysis(), 0.999f);

    rig.analyser.requestWindows (1.0f);
    rig.feedSamples (leadHz, 1);
    EXPECT_EQ (rig.analyser.getDecisionWindow(), 86400);
    EXPECT_NEAR (rig.analyser.getAnalysis(), std::sqrt ((1.0 - 0.35 * 4.0 / 13.0) / 1.8), 0.01);
}

// Same lengths: nothing changes at all; the share goes on exactly as without the request.
TEST (ZeDynamicAnalyser, UnchangedWindowsLeaveTheShareAlone)
{
    AnalyserRig moved (48000.0, 0.5f, 1.0f), untouched (48000.0, 0.5f, 1.0f);
    for (auto* rig : { &moved, &untouched })
        rig->feed (leadHz, 0.4);

    moved.analyser.requestWindows (1.0f);
    for (auto* rig : { &moved, &untouched })
        rig->feed (rhythmHz, 0.2);
    EXPECT_EQ (moved.analyser.getAnalysis(), untouched.analyser.getAnalysis());
    EXPECT_GT (moved.analyser.getAnalysis(), 0.1f);
}

// prepare sizes the rings for the rate and clears them.
TEST (ZeDynamicAnalyser, PrepareClears)
{
    AnalyserRig rig (48000.0);
    rig.feed (leadHz, 0.5);
    ASSERT_GT (rig.analyser.getAnalysis(), 0.5f);

    rig.analyser.prepare (96000.0);
    EXPECT_EQ (rig.analyser.getAnalysis(), 0.0f);
    EXPECT_EQ (rig.analyser.getLead(), 0.0f);
    EXPECT_EQ (rig.analyser.getSampleRate(), 96000.0f);
}

// A NaN or infinity in the input, or a crossover designed from a NaN balance, reaches the running
// band sums; the analyser starts afresh instead of keeping its last decision for good.
TEST (ZeDynamicAnalyser, NonFiniteInputOrBalanceDoesNotFreezeTheAnalysis)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        AnalyserRig rig (48000.0);
        std::vector<float> spike (256, 0.1f);
        spike[7] = bad;
        rig.analyser.process (spike.data(), 1.0f, 256);
        rig.feed (leadHz, AnalyserRig::settleSeconds());
        EXPECT_GT (rig.analyser.getAnalysis(), 0.9f);

        rig.analyser.setBalance (bad);
        rig.feed (leadHz, 0.1);
        rig.analyser.setBalance (0.5f);
        rig.feed (rhythmHz, AnalyserRig::settleSeconds());
        EXPECT_LT (rig.analyser.getAnalysis(), 0.1f);
    }
}
