/*
 * Runs impulses, tones and noise through a tempo-synced stereo delay and finds its echoes as the
 * output samples that differ from the dry input. makeDelay builds each delay the same way (rate,
 * voicing, level, feedback, tempo and division, then reset), so echo positions follow from the
 * tempo alone: at 80 BPM one beat is 36000 samples at 48 kHz. The tests cover echo timing per
 * division and sample rate, the level and feedback laws, ping-pong routing, spill-over muting, the
 * analog voicing's band loss, wobble and boundedness, the glide after a tempo change, and recovery
 * from a NaN by reset.
 */
#include "dsp/ZeDelay.h"
#include "support/TestSignals.h"
#include "EchoStageRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Puts one impulse in each channel with its own amplitude; a right amplitude of 0 leaves the right
// input silent, so any right output is an echo.
Stereo runImpulse (ZeDelay& delay, int length, float leftAmplitude = 1.0f, float rightAmplitude = 0.0f)
{
    return run (delay, testsignals::impulse (length, leftAmplitude), testsignals::impulse (length, rightAmplitude));
}

// A delay as the stage sets it up: 48 kHz, 80 BPM, one beat, the given voicing; then cleared.
std::unique_ptr<ZeDelay> makeDelay (double sampleRate = 48000.0, bool pingPong = false, bool analog = false,
                                    float levelParameter = 0.5f, float feedbackParameter = 0.0f)
{
    // Tempo and division come after prepare, so targetTime is computed for the prepared rate;
    // reset comes last, so every test starts from an empty line.
    auto delay = std::make_unique<ZeDelay>();
    delay->prepare (sampleRate);
    delay->pingPong = pingPong;
    delay->analog = analog;
    delay->level = ZeDelay::levelFromParameter (levelParameter);
    delay->feedback = ZeDelay::feedbackFromParameter (feedbackParameter);
    delay->setBpm (80.0f);
    delay->setTimeDivision (8);
    delay->reset();
    return delay;
}

// Indices of the samples that differ from the dry signal.
std::vector<int> echoIndices (const std::vector<float>& out, const std::vector<float>& dry)
{
    // A sample counts as an echo whenever it is not bit-equal to the dry one. Dry samples past the
    // end of the dry vector count as 0, so an empty dry vector lists every nonzero sample.
    std::vector<int> found;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != (i < dry.size() ? dry[i] : 0.0f))
            found.push_back ((int) i);
    return found;
}
} // namespace

TEST (ZeDelay, FirstEchoOfAnImpulseAt80BpmOneBeatIsExactly36000Samples)
{
    // At 80 BPM a beat is 60 / 80 = 0.75 s, and 0.75 × 48000 = 36000 samples. The right impulse of
    // 0.5 gives an echo of 0.5 × 0.2 = 0.1, so both channels are delayed alike and scale linearly.
    auto delay = makeDelay();
    const auto out = runImpulse (*delay, 40000, 1.0f, 0.5f);

    EXPECT_EQ (delay->targetTime, 36000.0f);
    // Level 0.5: (16^0.5 - 1) / 15 = 0.2.
    EXPECT_EQ (echoIndices (out.left, testsignals::impulse (40000)), std::vector<int> { 36000 });
    EXPECT_EQ (out.left[0], 1.0f);
    EXPECT_NEAR (out.left[36000], 0.2f, 1e-7f);
    EXPECT_EQ (echoIndices (out.right, testsignals::impulse (40000, 0.5f)), std::vector<int> { 36000 });
    EXPECT_NEAR (out.right[36000], 0.1f, 1e-7f);
}

// One row of the division table: the index and its time at 80 BPM, from 125 ms (1/6 beat) up to
// 3000 ms (4 beats).
struct DivisionCase
{
    int index;
    double milliseconds; // at 80 BPM
};

// gtest prints each case through this overload, so a failure names the division instead of dumping
// raw bytes.
void PrintTo (const DivisionCase& c, std::ostream* os) { *os << "division " << c.index; }

class ZeDelayDivision : public ::testing::TestWithParam<DivisionCase>
{
};

TEST_P (ZeDelayDivision, EchoComesAfterTheBeatFraction)
{
    const auto c = GetParam();
    auto delay = makeDelay();
    delay->setTimeDivision (c.index);
    delay->reset();

    // Milliseconds times 48 samples per ms at 48 kHz, rounded; index 1, for example, gives 140.625
    // × 48 = 6750 samples.
    const int expected = (int) std::lround (c.milliseconds * 48.0);
    EXPECT_FLOAT_EQ (delay->targetTime, (float) expected);

    // The 100 extra samples show that, at feedback 0, nothing follows the single echo.
    const auto out = runImpulse (*delay, expected + 100);
    EXPECT_EQ (echoIndices (out.left, testsignals::impulse (expected + 100)), std::vector<int> { expected });
}

INSTANTIATE_TEST_SUITE_P (Table, ZeDelayDivision,
                          ::testing::Values (DivisionCase { 0, 125.0 }, DivisionCase { 1, 140.625 }, DivisionCase { 2, 187.5 },
                                             DivisionCase { 3, 250.0 }, DivisionCase { 4, 281.25 }, DivisionCase { 5, 375.0 },
                                             DivisionCase { 6, 500.0 }, DivisionCase { 7, 562.5 }, DivisionCase { 8, 750.0 },
                                             DivisionCase { 9, 1000.0 }, DivisionCase { 10, 1125.0 }, DivisionCase { 11, 1500.0 },
                                             DivisionCase { 12, 2000.0 }, DivisionCase { 13, 2250.0 }, DivisionCase { 14, 3000.0 }));

TEST (ZeDelay, DivisionIndexIsTruncatedAndClampedToTheTable)
{
    // Parameters are truncated rather than rounded (7.996 gives 7); values above 14, negatives and
    // NaN land on the table's ends.
    EXPECT_EQ (ZeDelay::divisionIndexFromParameter (7.996f), 7);
    EXPECT_EQ (ZeDelay::divisionIndexFromParameter (8.0f), 8);
    EXPECT_EQ (ZeDelay::divisionIndexFromParameter (14.0f), 14);
    EXPECT_EQ (ZeDelay::divisionIndexFromParameter (15.0f), 14);
    EXPECT_EQ (ZeDelay::divisionIndexFromParameter (1.0e9f), 14);
    EXPECT_EQ (ZeDelay::divisionIndexFromParameter (-3.0f), 0);
    EXPECT_EQ (ZeDelay::divisionIndexFromParameter (std::nanf ("")), 0);

    auto delay = makeDelay();
    // setTimeDivision clamps as well: 99 takes the 4-beat entry and -1 the 1/6-beat entry.
    delay->setTimeDivision (99);
    EXPECT_EQ (delay->beatMultiplier, 4.0f);
    delay->setTimeDivision (-1);
    EXPECT_EQ (delay->beatMultiplier, 1.0f / 6.0f);
}

TEST (ZeDelay, NewTempoGlidesLinearlyOver50Milliseconds)
{
    auto delay = makeDelay();
    float l = 0.0f, r = 0.0f;
    // A single sample after makeDelay already sits at the target time, so there is no glide up
    // from zero.
    delay->process (&l, &r, 1, false);
    EXPECT_EQ (delay->currentTime, 36000.0f);

    delay->setBpm (120.0f);
    // 120 BPM gives a 0.5 s beat, 24000 samples; 50 ms at 48 kHz is 2400 steps, each moving (36000
    // - 24000) / 2400 = 5 samples.
    EXPECT_EQ (delay->targetTime, 24000.0f);
    EXPECT_EQ (delay->glideStepsLeft, 2400);

    float previous = delay->currentTime;
    for (int k = 1; k <= 2400; ++k)
    {
        delay->process (&l, &r, 1, false);
        // The tolerance absorbs float drift over the steps, while the second check rejects any
        // step larger than one 5-sample slice.
        ASSERT_NEAR (delay->currentTime, 36000.0f - 5.0f * (float) k, 0.02f) << k;
        ASSERT_LE (std::abs (delay->currentTime - previous), 5.01f) << k; // no jump
        previous = delay->currentTime;
    }
    EXPECT_EQ (delay->currentTime, 24000.0f);

    // Once the glide has ended, the time must hold still.
    for (int k = 0; k < 100; ++k)
        delay->process (&l, &r, 1, false);
    EXPECT_EQ (delay->currentTime, 24000.0f);
}

TEST (ZeDelay, GlideLengthFollowsTheSampleRate)
{
    auto delay = makeDelay (44100.0);
    // 50 ms at 44.1 kHz is 2205 steps, and 100 BPM gives a 0.6 s beat.
    delay->setBpm (100.0f);
    EXPECT_EQ (delay->glideStepsLeft, 2205);
    EXPECT_FLOAT_EQ (delay->targetTime, 44100.0f * 0.6f);
}

struct DelayLevelCase
{
    float parameter;
    float level;
};

void PrintTo (const DelayLevelCase& c, std::ostream* os) { *os << "level " << c.parameter; }

class ZeDelayLevel : public ::testing::TestWithParam<DelayLevelCase>
{
};

TEST_P (ZeDelayLevel, FirstEchoFollowsTheLevelLaw)
{
    const auto c = GetParam();
    // Law (16^p - 1) / 15: p = 0.75 gives (8 - 1) / 15 = 0.46667, and p = 1 gives 1.
    EXPECT_NEAR (ZeDelay::levelFromParameter (c.parameter), c.level, 5.0e-5f);

    auto delay = makeDelay (48000.0, false, false, c.parameter);
    // 36001 samples hold the impulse and exactly the first echo.
    const auto out = runImpulse (*delay, 36001);
    EXPECT_NEAR (out.left[36000], c.level, 5.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Law, ZeDelayLevel,
                          ::testing::Values (DelayLevelCase { 0.0f, 0.0f }, DelayLevelCase { 0.2f, 0.0494f }, DelayLevelCase { 0.5f, 0.2f },
                                             DelayLevelCase { 0.75f, 0.46667f }, DelayLevelCase { 1.0f, 1.0f }));

TEST (ZeDelay, LevelZeroLeavesTheSignalUntouchedInBothVoicings)
{
    for (const bool analog : { false, true })
    {
        // Full feedback would sustain echoes if any got in, so bit-equal output proves that level
        // 0 keeps them out entirely.
        auto delay = makeDelay (48000.0, false, analog, 0.0f, 1.0f);
        EXPECT_EQ (delay->level, 0.0f);
        const auto in = testsignals::noise (80000, 0.5f);
        const auto out = run (*delay, in, in);
        EXPECT_EQ (out.left, in) << analog;
        EXPECT_EQ (out.right, in) << analog;
    }
}

TEST (ZeDelay, PingPongAlternatesLeftThenRight)
{
    // Feedback 0: one echo left after one delay time, one right after two, then silence.
    auto delay = makeDelay (48000.0, true, false, 0.5f, 0.0f);
    const float level = delay->level;
    // Both inputs carry an impulse, yet only the left one is ever echoed.
    const auto out = runImpulse (*delay, 4 * 36000 + 10, 1.0f, 1.0f);

    EXPECT_EQ (echoIndices (out.left, testsignals::impulse (4 * 36000 + 10)), std::vector<int> { 36000 });
    EXPECT_EQ (out.left[36000], level);
    // The right input feeds no line.
    EXPECT_EQ (echoIndices (out.right, testsignals::impulse (4 * 36000 + 10)), std::vector<int> { 72000 });
    EXPECT_EQ (out.right[72000], level);

    // With feedback the pairs repeat, each lower by the feedback.
    auto withFeedback = makeDelay (48000.0, true, false, 0.5f, 0.5f);
    const float fb = withFeedback->feedback;
    // The right amplitude defaults to 0 here, so comparing the right channel against an empty
    // vector lists every right echo.
    const auto echoes = runImpulse (*withFeedback, 5 * 36000 + 10);
    EXPECT_EQ (echoIndices (echoes.left, testsignals::impulse (5 * 36000 + 10)), (std::vector<int> { 36000, 108000, 180000 }));
    EXPECT_EQ (echoIndices (echoes.right, {}), (std::vector<int> { 72000, 144000 }));
    // With level 0.2 and feedback 0.35 (parameter 0.5): 0.2 at 36000 and 72000, 0.07 at 108000 and
    // 144000, 0.0245 at 180000.
    EXPECT_FLOAT_EQ (echoes.left[108000], level * fb);
    EXPECT_FLOAT_EQ (echoes.right[144000], level * fb);
    EXPECT_FLOAT_EQ (echoes.left[180000], level * fb * fb);
}

TEST (ZeDelay, EchoesDecayByTheFeedbackOnEachSide)
{
    auto delay = makeDelay (48000.0, false, false, 0.75f, 0.8f);
    const float level = delay->level;
    const float fb = delay->feedback;
    // Feedback is 0.7 times the parameter: 0.8 gives 0.56, and 1.0 gives 0.7 elsewhere.
    EXPECT_FLOAT_EQ (fb, 0.56f);

    const auto out = runImpulse (*delay, 4 * 36000 + 1, 1.0f, -0.5f);
    // Echo k is level × fb^(k-1): 0.46667, 0.26133, 0.14635, 0.08195; on the right each keeps the
    // -0.5 factor.
    float expected = level;
    for (int k = 1; k <= 4; ++k)
    {
        EXPECT_FLOAT_EQ (out.left[(size_t) (k * 36000)], expected) << k;
        EXPECT_FLOAT_EQ (out.right[(size_t) (k * 36000)], -0.5f * expected) << k;
        expected *= fb;
    }
    EXPECT_EQ (echoIndices (out.left, testsignals::impulse (4 * 36000 + 1)), (std::vector<int> { 36000, 72000, 108000, 144000 }));
}

TEST (ZeDelay, SpillingOverMutesTheInputButNotTheEchoes)
{
    auto delay = makeDelay (48000.0, false, false, 0.5f, 0.5f);
    const float level = delay->level;
    // These 36000 samples write the impulse into the line; its echo falls on the first sample of
    // the next run.
    auto first = runImpulse (*delay, 36000); // impulse written, echo not yet out
    (void) first;

    // Input now muted: the old echo still arrives, the new impulse is never delayed.
    const auto out = run (*delay, testsignals::impulse (80000), testsignals::impulse (80000), true);
    // Sample 0 adds the dry impulse 1 to the pending echo; the repeats at 36000 (level × fb) and
    // 72000 come from the first impulse, since the second is never written.
    EXPECT_EQ (out.left[0], 1.0f + level);
    EXPECT_EQ (echoIndices (out.left, testsignals::impulse (80000)), (std::vector<int> { 0, 36000, 72000 }));
    EXPECT_FLOAT_EQ (out.left[36000], level * delay->feedback);
}

struct AnalogCase
{
    double frequency;
    bool passes; // whether a repeat keeps most of it
};

void PrintTo (const AnalogCase& c, std::ostream* os) { *os << c.frequency << " Hz"; }

class ZeDelayAnalogLoop : public ::testing::TestWithParam<AnalogCase>
{
};

TEST_P (ZeDelayAnalogLoop, RepeatsLoseLowAndHighEnd)
{
    const auto c = GetParam();
    // With full level and feedback 0.7, a flat loop would make echo 2 about 0.7 of echo 1, so a
    // ratio below 0.25 means the loop removed the band and one above 0.5 means the tone passed.
    auto delay = makeDelay (48000.0, false, true, 1.0f, 1.0f);
    constexpr int burst = 9600;
    constexpr int period = 36000;

    // A smooth (Hann) burst, so its onset and end add no energy outside the tone's band.
    auto in = testsignals::sine (c.frequency, 48000.0, burst, 0.5f);
    for (int i = 0; i < burst; ++i)
        in[(size_t) i] *= (float) (0.5 - 0.5 * std::cos (2.0 * testsignals::pi * i / burst));
    in.resize (3 * period + burst + 2000, 0.0f);
    const auto out = run (*delay, in, in);

    // Echo k occupies the window after k delay times (a little longer for the modulation and the
    // filters' ringing).
    const auto echo = [&] (int k) { return testsignals::rms (out.left.data() + k * period - 200, burst + 2000); };
    const double ratio = echo (2) / echo (1);
    if (c.passes)
        EXPECT_GT (ratio, 0.5) << c.frequency;
    else
        EXPECT_LT (ratio, 0.25) << c.frequency;
}

INSTANTIATE_TEST_SUITE_P (Bands, ZeDelayAnalogLoop,
                          ::testing::Values (AnalogCase { 30.0, false }, AnalogCase { 500.0, true }, AnalogCase { 1000.0, true },
                                             AnalogCase { 9000.0, false }));

TEST (ZeDelay, AnalogSecondReadWobblesAtHalfAHertz)
{
    // The modulated read swings by up to 1.5 ms (72 samples at 48 kHz) at 0.5 Hz, so a steady
    // tone's echo beats between about 0.8 and 1.2 times its level; the digital echo stays steady.
    const auto envelopeSpread = [] (bool analog)
    {
        auto delay = makeDelay (48000.0, false, analog, 1.0f, 0.0f);
        const auto in = testsignals::sine (1000.0, 48000.0, 48000 * 3, 0.5f);
        const auto out = run (*delay, in, in);
        double lowest = 1.0e9, highest = 0.0;
        // The windows run from 4800 samples into the echo to two seconds on, in 10 ms slices; out
        // minus in leaves the single echo alone, and the square root of the energy ratio is the
        // RMS swing, near 1.5 for 0.8 to 1.2.
        for (int start = 36000 + 4800; start + 480 <= 36000 + 48000 * 2; start += 480)
        {
            double echo = 0.0;
            for (int i = start; i < start + 480; ++i)
                echo += std::pow ((double) out.left[(size_t) i] - in[(size_t) i], 2.0);
            lowest = std::min (lowest, echo);
            highest = std::max (highest, echo);
        }
        return std::sqrt (highest / lowest);
    };

    auto analog = makeDelay (48000.0, false, true);
    // 72 samples is 1.5 ms at 48 kHz; the increment is 2π × 0.5 Hz / 48000 radians per sample.
    EXPECT_FLOAT_EQ (analog->lfo.depth, 72.0f);
    EXPECT_FLOAT_EQ (analog->lfo.phaseIncrement, 2.0f * 3.14159265f * 0.5f / 48000.0f);

    EXPECT_GT (envelopeSpread (true), 1.3);
    EXPECT_LT (envelopeSpread (false), 1.01);
}

class ZeDelayAnalogBound : public ::testing::TestWithParam<bool>
{
};

TEST_P (ZeDelayAnalogBound, StaysBoundedAndDecaysAtFullFeedback)
{
    const bool pingPong = GetParam();
    auto delay = makeDelay (48000.0, pingPong, true, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ (delay->feedback, 0.7f);

    auto in = testsignals::noise (48000 * 2, 0.5f);
    // 2 s of noise followed by 38 s of silence: the 36 to 40 s window must carry under a tenth of
    // the RMS of the 2 to 6 s window.
    in.resize (48000 * 40, 0.0f);
    const auto out = run (*delay, in, in);

    float peak = 0.0f;
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        peak = std::max ({ peak, std::abs (out.left[i]), std::abs (out.right[i]) });
    }
    EXPECT_LT (peak, 4.0f);

    const double afterInput = testsignals::rms (out.left.data() + 48000 * 2, 48000 * 4);
    const double late = testsignals::rms (out.left.data() + 48000 * 36, 48000 * 4);
    EXPECT_LT (late, 0.1 * afterInput);
}

INSTANTIATE_TEST_SUITE_P (Routing, ZeDelayAnalogBound, ::testing::Values (false, true));

TEST (ZeDelay, ResetAfterANaNSoundsLikeANewDelay)
{
    for (const bool analog : { false, true })
    {
        auto used = makeDelay (48000.0, true, analog, 0.6f, 0.9f);
        auto in = testsignals::noise (50000, 0.5f);
        in[1000] = std::nanf ("");
        const auto poisoned = run (*used, in, in);
        // The NaN at sample 1000 comes back through the line one beat later, at 37000, on at least
        // one side.
        EXPECT_TRUE (std::isnan (poisoned.left[37000]) || std::isnan (poisoned.right[37000]));

        // The used delay must then match a fresh one bit for bit, so reset has to leave no NaN and
        // no other trace in either voicing.
        used->reset();
        auto fresh = makeDelay (48000.0, true, analog, 0.6f, 0.9f);
        const auto signal = testsignals::noise (120000, 0.5f, 7u);
        const auto a = run (*used, signal, signal);
        const auto b = run (*fresh, signal, signal);
        EXPECT_EQ (a.left, b.left) << analog;
        EXPECT_EQ (a.right, b.right) << analog;
    }
}

class ZeDelayRate : public ::testing::TestWithParam<double>
{
};

TEST_P (ZeDelayRate, OneBeatIsExactAndEveryVoicingStaysInsideItsLines)
{
    const double sr = GetParam();
    // Truncated to whole samples: 0.75 × 44100 = 33075.
    const int beat = (int) (sr * 0.75);

    auto delay = makeDelay (sr);
    EXPECT_EQ (delay->targetTime, (float) beat);
    const auto out = runImpulse (*delay, beat + 10);
    EXPECT_EQ (echoIndices (out.left, testsignals::impulse (beat + 10)), std::vector<int> { beat });

    // The longest time (4 beats at 40 BPM), which beyond about 219 kHz is clamped to the line,
    // and the analog voicing's modulated reads around it.
    for (const bool analog : { false, true })
    {
        // 4 beats at 40 BPM is 6 s, the longest time in the table; full feedback keeps both lines
        // busy while every output is checked for being finite.
        auto longest = makeDelay (sr, true, analog, 1.0f, 1.0f);
        longest->setBpm (40.0f);
        longest->setTimeDivision (14);
        longest->reset();
        const auto in = testsignals::noise (20000, 0.5f);
        const auto result = run (*longest, in, in);
        for (size_t i = 0; i < result.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (result.left[i]) && std::isfinite (result.right[i]));
        // reachableSamples must stay within lineSize at every rate, 384 kHz included.
        EXPECT_LE (longest->reachableSamples, ZeDelay::lineSize);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeDelayRate, ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0));
