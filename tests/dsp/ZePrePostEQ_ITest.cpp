#include "dsp/ZeFilterDesign.h"
#include "dsp/ZePrePostEQ_I.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// Magnitude of the RBJ design (Q 0.707, no pre-warping) in double precision.
double rbjMagnitude (bool highPass, double designFrequency, double frequency, double sampleRate)
{
    const double w = 2.0 * testsignals::pi * designFrequency / sampleRate;
    const double alpha = std::sin (w) / (2.0 * 0.707);
    const double c = std::cos (w);
    const double b0 = (highPass ? (1.0 + c) : (1.0 - c)) / 2.0;
    const double b1 = highPass ? -(1.0 + c) : (1.0 - c);
    const auto z1 = std::polar (1.0, -2.0 * testsignals::pi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    return std::abs ((b0 + b1 * z1 + b0 * z2) / ((1.0 + alpha) - 2.0 * c * z1 + (1.0 - alpha) * z2));
}

// A stage bound to its own raw values, as the parameter tree would hand them out.
struct Stage
{
    explicit Stage (float lowCut = 60.0f, float highCut = 16000.0f) : lowCutFreq (lowCut), highCutFreq (highCut)
    {
        eq.bind ({ &isLowCutOn, &isHighCutOn, &lowCutFreq, &highCutFreq });
    }

    std::atomic<float> isLowCutOn { 1.0f }, isHighCutOn { 1.0f }, lowCutFreq, highCutFreq;
    ZePrePostEQ_I eq;
};

double measure (ZePrePostEQ_I& eq, bool lowCut, double frequency, double sampleRate)
{
    eq.reset();
    const int length = (int) sampleRate;
    auto signal = testsignals::sine (frequency, sampleRate, length);
    for (int start = 0; start < length; start += 512)
    {
        const int n = std::min (512, length - start);
        if (lowCut)
            eq.processLowCut (signal.data() + start, n);
        else
            eq.processHighCut (signal.data() + start, n);
    }
    return testsignals::magnitudeAt (signal, frequency, sampleRate, length / 2);
}

struct CutCase
{
    bool lowCut;
    float frequency;
};

class ZePrePostEQResponse : public ::testing::TestWithParam<std::tuple<double, CutCase>> {};
} // namespace

// -3 dB (Q 0.707) at the set frequency, the second-order slope on the stop side, unity well inside
// the pass band: at the ends and the defaults of both ranges, at every supported rate. (A 50 Hz
// section at 192 kHz in single precision strays about 1.5 % from its design in the stop band.)
TEST_P (ZePrePostEQResponse, FollowsTheSecondOrderDesignAtEveryRate)
{
    const auto [sampleRate, c] = GetParam();
    Stage stage (c.lowCut ? c.frequency : 16000.0f, c.lowCut ? 60.0f : c.frequency);
    stage.eq.prepare (sampleRate);

    const double design = std::min ((double) c.frequency, maximumDesignRatio * sampleRate);
    const double probes[] = { design, design * 0.5, std::min (design * 2.0, 0.47 * sampleRate), c.lowCut ? 2000.0 : 400.0 };
    for (double f : probes)
    {
        const double expected = rbjMagnitude (c.lowCut, design, f, sampleRate);
        EXPECT_NEAR (measure (stage.eq, c.lowCut, f, sampleRate), expected, 0.03 * expected + 1e-4)
            << (c.lowCut ? "low cut " : "high cut ") << c.frequency << " Hz at " << sampleRate << ", probe " << f;
    }

    if (design == c.frequency)
        EXPECT_NEAR (measure (stage.eq, c.lowCut, c.frequency, sampleRate), 0.707, 0.005);
    EXPECT_NEAR (measure (stage.eq, c.lowCut, c.lowCut ? 2000.0 : 400.0, sampleRate), 1.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P (RatesAndFrequencies, ZePrePostEQResponse,
                          ::testing::Combine (::testing::ValuesIn (rates),
                                              ::testing::Values (CutCase { true, 50.0f }, CutCase { true, 60.0f },
                                                                 CutCase { true, 150.0f }, CutCase { false, 6000.0f },
                                                                 CutCase { false, 16000.0f }, CutCase { false, 20000.0f })));

// Below 44.1 kHz the high cut's range reaches Nyquist; an RBJ section designed there is unstable.
// Designs stop just above 20 kHz at 44.1 kHz, so from 44.1 kHz up nothing in the ranges is touched.
TEST (ZePrePostEQ, DesignsStopBelowNyquist)
{
    struct Case
    {
        double sampleRate;
        float requested, designed;
    };
    const Case cases[] = { { 32000.0, 20000.0f, 14515.2f }, { 32000.0, 16000.0f, 14515.2f }, { 22050.0, 20000.0f, 10001.88f },
                           { 16000.0, 6000.0f, 6000.0f },   { 44100.0, 20000.0f, 20000.0f }, { 48000.0, 20000.0f, 20000.0f },
                           { 96000.0, 20000.0f, 20000.0f } };

    for (const auto& c : cases)
    {
        Stage stage (60.0f, c.requested);
        stage.eq.prepare (c.sampleRate);

        ZeBiquad reference;
        reference.setSampleRate (c.sampleRate);
        reference.setLowPass (c.designed, 0.707f, 2);
        EXPECT_EQ (stage.eq.getHighCut().b0, reference.b0) << c.sampleRate << " " << c.requested;
        EXPECT_EQ (stage.eq.getHighCut().minusA1, reference.minusA1) << c.sampleRate << " " << c.requested;
        EXPECT_EQ (stage.eq.getHighCut().minusA2, reference.minusA2) << c.sampleRate << " " << c.requested;

        // Stable: white-ish noise for two seconds stays bounded and silence afterwards dies away.
        const int length = (int) c.sampleRate * 2;
        std::vector<float> signal ((size_t) length + 4096, 0.0f);
        unsigned int seed = 1;
        for (int i = 0; i < length; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            signal[(size_t) i] = (float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
        }
        for (size_t start = 0; start < signal.size(); start += 512)
            stage.eq.processHighCut (signal.data() + start, (int) std::min<size_t> (512, signal.size() - start));

        EXPECT_LT (testsignals::peak (signal.data(), (int) signal.size()), 4.0f) << c.sampleRate;
        EXPECT_LT (testsignals::peak (signal.data() + signal.size() - 512, 512), 1e-6f) << c.sampleRate;
    }
}

// The listener may run on any thread: it only stores the frequency, and the section is redesigned
// by the next call that filters with it.
TEST (ZePrePostEQ, ListenerDesignsAreCarriedOutByTheAudioThread)
{
    Stage stage;
    stage.eq.prepare (48000.0);
    const float lowB0 = stage.eq.getLowCut().b0;
    const float highB0 = stage.eq.getHighCut().b0;

    stage.eq.parameterChanged ("highCutFreq", 8000.0f);
    stage.eq.parameterChanged ("lowCutFreq", 120.0f);
    stage.eq.parameterChanged ("isHighCutOn", 0.0f);
    EXPECT_EQ (stage.eq.getHighCut().b0, highB0);
    EXPECT_EQ (stage.eq.getLowCut().b0, lowB0);

    float block[16] = {};
    stage.eq.processHighCut (block, 16);
    ZeBiquad reference;
    reference.setSampleRate (48000.0);
    reference.setLowPass (8000.0f, 0.707f, 2);
    EXPECT_EQ (stage.eq.getHighCut().b0, reference.b0);
    EXPECT_EQ (stage.eq.getLowCut().b0, lowB0);

    stage.eq.processLowCut (block, 16);
    reference.setHighPass (120.0f, 0.707f);
    EXPECT_EQ (stage.eq.getLowCut().b0, reference.b0);
    EXPECT_EQ (stage.eq.getLowCut().minusA2, reference.minusA2);
}

// prepare designs from the raw values and covers a request made before it; a later change of the
// rate redesigns at the same frequency for the new rate.
TEST (ZePrePostEQ, PrepareDesignsFromTheRawValuesForTheRate)
{
    Stage stage (100.0f, 10000.0f);
    stage.eq.parameterChanged ("lowCutFreq", 140.0f); // the raw value wins, as in the tree it is the newer
    stage.eq.prepare (96000.0);

    ZeBiquad reference;
    reference.setSampleRate (96000.0);
    reference.setHighPass (100.0f, 0.707f);
    EXPECT_EQ (stage.eq.getLowCut().b0, reference.b0);
    EXPECT_EQ (stage.eq.getLowCut().minusA1, reference.minusA1);
    reference.setLowPass (10000.0f, 0.707f, 2);
    EXPECT_EQ (stage.eq.getHighCut().b0, reference.b0);

    // No request is left over: filtering keeps the prepared design.
    float block[4] = {};
    stage.eq.processLowCut (block, 4);
    reference.setHighPass (100.0f, 0.707f);
    EXPECT_EQ (stage.eq.getLowCut().b0, reference.b0);
}

// reset clears the history and keeps the design; a filter left alone keeps its history.
TEST (ZePrePostEQ, ResetClearsHistoryOnly)
{
    Stage stage;
    stage.eq.prepare (48000.0);
    auto signal = testsignals::sine (100.0, 48000.0, 256);
    stage.eq.processLowCut (signal.data(), 256);
    stage.eq.processHighCut (signal.data(), 256);
    EXPECT_NE (stage.eq.getLowCut().y1, 0.0f);
    EXPECT_NE (stage.eq.getHighCut().y1, 0.0f);
    const float b0 = stage.eq.getLowCut().b0;

    stage.eq.reset();
    for (const auto* f : { &stage.eq.getLowCut(), &stage.eq.getHighCut() })
    {
        EXPECT_EQ (f->x1, 0.0f);
        EXPECT_EQ (f->x2, 0.0f);
        EXPECT_EQ (f->y1, 0.0f);
        EXPECT_EQ (f->y2, 0.0f);
    }
    EXPECT_EQ (stage.eq.getLowCut().b0, b0);
}

TEST (ZePrePostEQ, SwitchesFollowTheRawValues)
{
    Stage stage;
    EXPECT_TRUE (stage.eq.isLowCutOn());
    stage.isLowCutOn = 0.0f;
    stage.isHighCutOn = std::nanf ("");
    EXPECT_FALSE (stage.eq.isLowCutOn());
    EXPECT_TRUE (stage.eq.isHighCutOn());

    ZePrePostEQ_I unbound;
    EXPECT_FALSE (unbound.isLowCutOn());
    EXPECT_FALSE (unbound.isHighCutOn());
}
