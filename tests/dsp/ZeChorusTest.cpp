#include "dsp/ZeChorus_I.h"
#include "support/TestSignals.h"
#include "ModulationStageRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr double sampleRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
constexpr double baseDelaysMs[] = { 28.0, 23.4, 20.6 };
constexpr double crossGain = 0.25118864315095801; // -12 dB

using ChorusRig = ModulationStageRig<ZeChorus_I>;

// Centre of mass of the input low-pass's impulse response: the extra delay every echo carries.
double lowPassCentroid (double sampleRate)
{
    ZeBiquad lowPass;
    lowPass.radiansPerHz = 6.2831853071795864769f / (float) sampleRate;
    lowPass.setLowPass (4500.0f, 0.70710678f, 2);
    auto h = testsignals::impulse ((int) (0.01 * sampleRate));
    lowPass.process (h.data(), (int) h.size());
    double sum = 0.0, moment = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += h[n];
        moment += (double) n * h[n];
    }
    return moment / sum;
}

// Sum and centre of mass of a signal over [from, to).
struct Echo
{
    double sum = 0.0;
    double moment = 0.0;
    double time() const { return moment / sum; }
};

Echo echoIn (const std::vector<float>& y, int from, int to)
{
    Echo e;
    for (int n = from; n < to; ++n)
    {
        e.sum += y[(size_t) n];
        e.moment += (double) n * y[(size_t) n];
    }
    return e;
}

// Long enough for the low-pass's response to die away at any rate, short enough to stay clear
// of the neighbouring voice at depth 0.
int echoWindow (double sampleRate) { return (int) (0.00125 * sampleRate); }

std::array<Echo, 3> separatedEchoes (const std::vector<float>& y, double sampleRate)
{
    std::array<Echo, 3> echoes;
    for (int k = 0; k < 3; ++k)
    {
        const int start = (int) std::floor (baseDelaysMs[k] * sampleRate * 0.001) - 1;
        echoes[(size_t) k] = echoIn (y, start, start + echoWindow (sampleRate));
    }
    return echoes;
}

// With swept voices the echoes overlap. The mono output holds V1 + V2 + V3 and the stereo sides
// V1 + V2 + k V3 and k V1 + V2 + V3, so the three runs together give each voice on its own.
std::array<Echo, 3> decomposedEchoes (const std::vector<float>& mono, const std::vector<float>& left,
                                      const std::vector<float>& right, int from, int to)
{
    const auto m = echoIn (mono, from, to), l = echoIn (left, from, to), r = echoIn (right, from, to);
    const double scale = 1.0 / (1.0 - crossGain);
    Echo v1 { (m.sum - r.sum) * scale, (m.moment - r.moment) * scale };
    Echo v3 { (m.sum - l.sum) * scale, (m.moment - l.moment) * scale };
    Echo v2 { m.sum - v1.sum - v3.sum, m.moment - v1.moment - v3.moment };
    return { v1, v2, v3 };
}

class ChorusAtRate : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (ChorusAtRate, DepthZeroEchoesAnImpulseAtTheBaseDelays)
{
    const double sr = GetParam();
    ChorusRig rig (sr, 0.8f, 0.3f, 0.0f);
    const auto y = rig.mono (testsignals::impulse ((int) (0.035 * sr)));

    const double dry = std::pow (10.0, -4.0 / 20.0), wet = 0.82, out = std::pow (10.0, -2.7 / 20.0);
    EXPECT_NEAR (y[0], dry * out, 1e-6);

    const double lowPassDelay = lowPassCentroid (sr);
    const auto echoes = separatedEchoes (y, sr);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR (echoes[(size_t) k].time() - lowPassDelay, baseDelaysMs[k] * sr * 0.001, 0.01) << "voice " << k + 1;
        EXPECT_NEAR (echoes[(size_t) k].sum, wet * out, 1e-4) << "voice " << k + 1;
    }

    // Nothing else: silence between the dry impulse and the first echo.
    const int firstEcho = (int) std::floor (baseDelaysMs[2] * sr * 0.001) - 1;
    EXPECT_EQ (testsignals::peak (y.data() + 1, firstEcho - 1), 0.0f);
}

TEST_P (ChorusAtRate, FullDepthSweepsEachVoiceFifteenPercentEachWay)
{
    // At rate 1 the voices run at 1, 2 and 3 Hz. Stopped at these times, one voice or two sit at
    // an end of their sweep: 1/8 s voice 2 at its longest, 1/4 s voice 1 longest and voice 3
    // shortest, 3/8 s voice 2 shortest, 3/4 s voice 1 shortest and voice 3 longest.
    const double sr = GetParam();
    struct Stop { double seconds; int ends[3]; }; // +1 longest, -1 shortest, 0 not checked
    const Stop stops[] = { { 0.125, { 0, 1, 0 } }, { 0.25, { 1, 0, -1 } }, { 0.375, { 0, -1, 0 } }, { 0.75, { -1, 0, 1 } } };

    for (const auto& stop : stops)
    {
        ChorusRig mono (sr, 0.5f, 1.0f, 1.0f), stereo (sr, 0.5f, 1.0f, 1.0f);
        std::vector<float> silence ((size_t) std::lround (stop.seconds * sr), 0.0f);
        mono.mono (silence);
        auto right = silence;
        stereo.stage.processStereo (silence.data(), right.data(), (int) silence.size());

        // Rate 0 holds the voices where they are while the impulse goes through.
        mono.set ("chorusRate", mono.rate, 0.0f);
        stereo.set ("chorusRate", stereo.rate, 0.0f);

        const auto m = mono.mono (testsignals::impulse ((int) (0.04 * sr)));
        auto left = testsignals::impulse ((int) (0.04 * sr));
        right.assign (left.size(), 0.0f);
        stereo.stage.processStereo (left.data(), right.data(), (int) left.size());

        const auto voices = decomposedEchoes (m, left, right, (int) (0.015 * sr), (int) (0.04 * sr));
        const double lowPassDelay = lowPassCentroid (sr);
        for (int k = 0; k < 3; ++k)
        {
            if (stop.ends[k] == 0)
                continue;
            const double base = baseDelaysMs[k] * sr * 0.001;
            // The line holds 11520 samples: above about 357 kHz the longest sweep is cut there.
            const double expected = std::min (base * (1.0 + 0.15 * stop.ends[k]), (double) (ZeChorus::lineSize - 1));
            // The phase is a float sum over up to 0.75 s; its rounding moves the ends of the
            // sweep by a few hundredths of a sample at most.
            EXPECT_NEAR (voices[(size_t) k].time() - lowPassDelay, expected, 0.05)
                << "voice " << k + 1 << " at " << stop.seconds << " s";
        }
    }
}

TEST_P (ChorusAtRate, StereoSpreadsTheOuterVoicesTwelveDecibelsApart)
{
    const double sr = GetParam();
    ChorusRig rig (sr, 1.0f, 0.3f, 0.0f);
    auto left = testsignals::impulse ((int) (0.035 * sr));
    auto right = testsignals::noise ((int) left.size(), 1.0f, 7u); // ignored: the left channel is the input
    rig.stage.processStereo (left.data(), right.data(), (int) left.size());

    EXPECT_EQ (left[0], right[0]);
    const auto l = separatedEchoes (left, sr), r = separatedEchoes (right, sr);
    const double full = 1.0 * std::pow (10.0, -3.5 / 20.0);
    const double expectedLeft[] = { full, full, crossGain * full }, expectedRight[] = { crossGain * full, full, full };
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_NEAR (l[k].sum, expectedLeft[k], 1e-4) << "voice " << k + 1;
        EXPECT_NEAR (r[k].sum, expectedRight[k], 1e-4) << "voice " << k + 1;
    }
    EXPECT_NEAR (20.0 * std::log10 (l[2].sum / r[2].sum), -12.0, 0.01);
    EXPECT_NEAR (20.0 * std::log10 (r[0].sum / l[0].sum), -12.0, 0.01);
}

TEST_P (ChorusAtRate, RateZeroHoldsTheVoicesWhereTheyAre)
{
    const double sr = GetParam();
    ChorusRig rig (sr, 1.0f, 1.0f, 1.0f);
    rig.mono (std::vector<float> ((size_t) (0.1 * sr), 0.0f));
    rig.set ("chorusRate", rig.rate, 0.0f);

    const int length = (int) (0.05 * sr);
    const auto first = rig.mono (testsignals::impulse (length));
    const auto second = rig.mono (testsignals::impulse (length));
    for (int n = 0; n < length; ++n)
        ASSERT_NEAR (first[(size_t) n], second[(size_t) n], 1e-7) << n;

    // Held, not put back: the echoes are not where depth 0 puts them.
    const auto echoes = separatedEchoes (first, sr);
    EXPECT_GT (std::abs (echoes[0].time() - lowPassCentroid (sr) - baseDelaysMs[0] * sr * 0.001), 1.0);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, ChorusAtRate, ::testing::ValuesIn (sampleRates));

namespace
{
class ChorusNoise : public ::testing::TestWithParam<double>
{
};

class ChorusAtLowRate : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (ChorusNoise, StaysBoundedAndFinite)
{
    const double sr = GetParam();
    ChorusRig rig (sr, 1.0f, 1.0f, 1.0f);
    auto left = testsignals::noise ((int) sr, 1.0f, 3u);
    auto right = left;
    rig.stage.processStereo (left.data(), right.data(), (int) left.size());
    for (size_t n = 0; n < left.size(); ++n)
        ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << n;
    // Three voices and the dry path at full level: never more than four times the input.
    EXPECT_LT (testsignals::peak (left.data(), (int) left.size()), 4.0f);
    EXPECT_LT (testsignals::peak (right.data(), (int) right.size()), 4.0f);
    EXPECT_GT (testsignals::rms (right.data() + (int) sr / 2, (int) sr / 2), 0.1);
}

// Every rate from 8 kHz up: at the low ones the input low-pass's design lies close to or (before
// it was kept below half the rate) above half the rate.
INSTANTIATE_TEST_SUITE_P (SampleRates, ChorusNoise,
                          ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0,
                                             192000.0, 384000.0));

TEST_P (ChorusAtLowRate, TheInputLowPassPassesASteadyInputWhole)
{
    // 4500 Hz lies above half of 8 kHz, where the section designed there ran away to 1e36. The
    // design is kept below half the rate: a steady input comes through each voice at the wet
    // gain, as at any other rate.
    const double sr = GetParam();
    ChorusRig rig (sr, 0.8f, 0.3f, 0.0f);
    const auto y = rig.mono (std::vector<float> ((size_t) (0.1 * sr), 0.5f));
    const double dry = std::pow (10.0, -4.0 / 20.0), wet = 0.82, out = std::pow (10.0, -2.7 / 20.0);
    EXPECT_NEAR (y.back(), (3.0 * wet + dry) * 0.5 * out, 1e-4);
}

INSTANTIATE_TEST_SUITE_P (LowRates, ChorusAtLowRate, ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 32000.0));

namespace
{
struct ChorusLevelCase
{
    float level;
    double wet, dryDb, outputDb;
};

std::ostream& operator<< (std::ostream& os, const ChorusLevelCase& c)
{
    return os << "level " << c.level;
}

class ChorusLevel : public ::testing::TestWithParam<ChorusLevelCase>
{
};
} // namespace

TEST_P (ChorusLevel, FollowsTheLevelLaw)
{
    const auto c = GetParam();
    ChorusRig rig (48000.0, c.level, 0.3f, 0.0f);
    const auto y = rig.mono (testsignals::impulse (2000));

    const double out = std::pow (10.0, c.outputDb / 20.0);
    EXPECT_NEAR (y[0], std::pow (10.0, c.dryDb / 20.0) * out, 1e-6) << "dry";
    EXPECT_NEAR (separatedEchoes (y, 48000.0)[0].sum, c.wet * out, 1e-5) << "wet";
}

INSTANTIATE_TEST_SUITE_P (Table, ChorusLevel,
                          ::testing::Values (ChorusLevelCase { 0.0f, 0.1, 0.0, 0.0 }, ChorusLevelCase { 0.19f, 0.271, 0.0, 0.0 },
                                             ChorusLevelCase { 0.2f, 0.28, -1.0, 0.0 }, ChorusLevelCase { 0.29f, 0.361, -1.45, 0.0 },
                                             ChorusLevelCase { 0.3f, 0.37, -1.5, -0.7 }, ChorusLevelCase { 0.5f, 0.55, -2.5, -1.5 },
                                             ChorusLevelCase { 0.8f, 0.82, -4.0, -2.7 }, ChorusLevelCase { 1.0f, 1.0, -5.0, -3.5 }));

TEST (ZeChorus_I, SwitchingOnStartsFromSilenceAtTheNextRun)
{
    ChorusRig used (48000.0, 0.8f, 0.6f, 0.7f);
    used.mono (testsignals::noise (5000, 1.0f, 11u));

    // The listener only asks: until the stage runs again, the line keeps what it holds.
    used.set ("isChorusOn", used.on, 0.0f);
    used.set ("isChorusOn", used.on, 1.0f);
    const auto& line = used.stage.getCore().getLine().buffer;
    EXPECT_GT (testsignals::peak (line.data(), (int) line.size()), 0.1f);

    // From the next run on it plays exactly as a fresh stage: line, phases and filter cleared.
    ChorusRig fresh (48000.0, 0.8f, 0.6f, 0.7f);
    const auto input = testsignals::noise (4000, 1.0f, 12u);
    const auto a = used.mono (input), b = fresh.mono (input);
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);
}

TEST (ZeChorus_I, SwitchingOffKeepsTheState)
{
    ChorusRig rig (48000.0, 0.8f, 0.3f, 0.0f);
    rig.mono (testsignals::impulse (100));
    rig.set ("isChorusOn", rig.on, 0.0f);
    const auto y = rig.mono (std::vector<float> (2000, 0.0f));
    EXPECT_GT (testsignals::peak (y.data(), (int) y.size()), 0.05f); // the old echoes still come
}

TEST (ZeChorus_I, ListenerChangesTakeEffectAtTheNextRun)
{
    ChorusRig rig (48000.0, 0.8f, 0.3f, 0.4f);
    EXPECT_FLOAT_EQ (rig.stage.getCore().getWetGain(), 0.82f);

    rig.set ("chorusLevel", rig.level, 0.0f);
    rig.set ("chorusRate", rig.rate, 1.0f);
    rig.set ("chorusDepth", rig.depth, 1.0f);
    rig.stage.parameterChanged ("isChorusMonoStereo", 2.0f); // not listened to
    EXPECT_FLOAT_EQ (rig.stage.getCore().getWetGain(), 0.82f);

    float x = 0.0f;
    rig.stage.processMono (&x, 1);
    const auto& core = rig.stage.getCore();
    EXPECT_FLOAT_EQ (core.getWetGain(), 0.1f);
    EXPECT_EQ (core.getDryGain(), 1.0f);
    EXPECT_EQ (core.getOutputGain(), 1.0f);
    const float rates[] = { 1.0f, 2.0f, 3.0f };
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ (core.getVoiceLfo (k).frequency, rates[k]);
        EXPECT_FLOAT_EQ (core.getVoiceLfo (k).depth, 0.15f * core.getBaseDelaySamples (k));
    }
}
