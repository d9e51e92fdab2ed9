/*
 * Checks ZeBiquad against textbook RBJ designs computed in double precision: the stored
 * coefficients are compared directly, and the processed response is compared with the analytic
 * magnitude of those reference coefficients. rbj gives the reference coefficients and responseAt
 * evaluates their transfer function on the unit circle. measuredGain runs one second of sine
 * through a filter and reads the magnitude at the tone's frequency. Further tests cover a
 * never-designed section, a refused order, the first-order path and clear().
 */
#include "dsp/ZeBiquad.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
struct Coefficients
{
    // ZeBiquad stores the feedback terms negated (minusA1, minusA2), so the tests compare them
    // with -a1 and -a2.
    double b0, b1, b2, a1, a2; // normalised, a1/a2 with the usual sign (y = b.x - a.y)
};

// Textbook RBJ designs in double precision, with the angle used as is (no pre-warping).
Coefficients rbj (bool highPass, double frequency, double q, double sampleRate)
{
    const double w = 2.0 * testsignals::pi * frequency / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double c = std::cos (w);
    // The high-pass numerator is (1+c)/2, -(1+c), (1+c)/2 and the low-pass one is (1-c)/2, 1-c,
    // (1-c)/2; b2 always equals b0, so b0 is returned twice.
    const double b0 = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
    const double b1 = highPass ? -(1.0 + c) : (1.0 - c);
    return { b0 / a0, b1 / a0, b0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

double responseAt (const Coefficients& k, double frequency, double sampleRate)
{
    // z1 is e^(-jw), which puts z^-1 on the unit circle at this frequency.
    const auto z1 = std::polar (1.0, -2.0 * testsignals::pi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    return std::abs ((k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2));
}

double measuredGain (ZeBiquad& filter, double frequency, double sampleRate, bool firstOrder = false)
{
    auto signal = testsignals::sine (frequency, sampleRate, (int) sampleRate);
    if (firstOrder)
        filter.processFirstOrder (signal.data(), (int) signal.size());
    else
        filter.process (signal.data(), (int) signal.size());
    return testsignals::magnitudeAt (signal, frequency, sampleRate, (int) sampleRate / 2);
}
} // namespace

// A default ZeBiquad has no coefficients yet; its output must be exactly zero, not the input
// passed through.
TEST (ZeBiquad, NeverDesignedSectionOutputsSilence)
{
    ZeBiquad filter;
    auto signal = testsignals::sine (1000.0, 48000.0, 512);
    filter.process (signal.data(), 512);
    EXPECT_EQ (testsignals::peak (signal.data(), 512), 0.0f);
}

struct DesignCase
{
    bool highPass;
    double frequency, q, sampleRate;
};

class ZeBiquadDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P (ZeBiquadDesign, CoefficientsAndResponseFollowTheCookbook)
{
    const auto c = GetParam();
    ZeBiquad filter;
    filter.setSampleRate (c.sampleRate);
    if (c.highPass)
        filter.setHighPass ((float) c.frequency, (float) c.q);
    else
        filter.setLowPass ((float) c.frequency, (float) c.q, 2);

    const auto expected = rbj (c.highPass, c.frequency, c.q, c.sampleRate);
    EXPECT_NEAR (filter.b0, expected.b0, 1e-6);
    EXPECT_NEAR (filter.b1, expected.b1, 1e-6);
    EXPECT_NEAR (filter.b2, expected.b2, 1e-6);
    EXPECT_NEAR (filter.minusA1, -expected.a1, 1e-6);
    EXPECT_NEAR (filter.minusA2, -expected.a2, 1e-6);
    // Both the high-pass and the second-order low-pass record order 2.
    EXPECT_EQ (filter.order, 2u);

    for (double f : { 0.25 * c.frequency, c.frequency, 4.0 * c.frequency })
    {
        // Skips frequencies that come too close to Nyquist: for example 4 x 16000 = 64000 Hz is at
        // or above 0.45 x 96000 = 43200 Hz.
        if (f >= 0.45 * c.sampleRate)
            continue;
        // Each frequency runs through a fresh copy, so every measurement starts from the designed
        // section with its history unchanged by the previous tone.
        ZeBiquad run = filter;
        EXPECT_NEAR (measuredGain (run, f, c.sampleRate), responseAt (expected, f, c.sampleRate), 2e-3) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Designs, ZeBiquadDesign,
                          ::testing::Values (DesignCase { true, 30.0, 0.707, 48000.0 },
                                             DesignCase { true, 150.0, 0.707, 44100.0 },
                                             DesignCase { true, 500.0, 0.707, 96000.0 },
                                             DesignCase { false, 6000.0, 0.707, 48000.0 },
                                             DesignCase { false, 16000.0, 0.707, 96000.0 },
                                             DesignCase { false, 2000.0, 2.0, 44100.0 }));

TEST (ZeBiquad, HighPassAtCutoffHasGainQ)
{
    // Without pre-warping the cutoff gain of the RBJ high-pass is still exactly q.
    ZeBiquad filter;
    filter.setSampleRate (48000.0);
    // At f = 100 Hz the RBJ high-pass magnitude is q, so a gain of 0.707 is expected, within the
    // 2e-3 measuring tolerance.
    filter.setHighPass (100.0f, 0.707f);
    EXPECT_NEAR (measuredGain (filter, 100.0, 48000.0), 0.707, 2e-3);
}

TEST (ZeBiquad, UnknownOrderLeavesTheSectionUnchanged)
{
    ZeBiquad filter;
    filter.setSampleRate (48000.0);
    filter.setLowPass (1000.0f, 0.707f, 2);
    const ZeBiquad before = filter;

    // Orders 0, 3 and -1 must all be refused, leaving the earlier 1000 Hz design in place.
    for (int order : { 0, 3, -1 })
    {
        filter.setLowPass (5000.0f, 0.5f, order);
        EXPECT_EQ (filter.b0, before.b0);
        EXPECT_EQ (filter.b1, before.b1);
        EXPECT_EQ (filter.minusA1, before.minusA1);
        EXPECT_EQ (filter.minusA2, before.minusA2);
        EXPECT_EQ (filter.order, before.order);
    }
}

TEST (ZeBiquad, FirstOrderLowPassIsTheBilinearTransformOfTheAngle)
{
    const double sampleRate = 48000.0, fc = 2000.0;
    ZeBiquad filter;
    filter.setSampleRate (sampleRate);
    // For order 1 the q argument is passed as 0, and this test checks no coefficient that would
    // depend on it.
    filter.setLowPass ((float) fc, 0.0f, 1);

    const double w = 2.0 * testsignals::pi * fc / sampleRate;
    EXPECT_EQ (filter.order, 1u);
    // Worked through: w = 2*pi*2000/48000 ≈ 0.2618, so b0 = b1 ≈ 0.1157 and minusA1 ≈
    // 1.7382/2.2618 ≈ 0.7685; at DC, 2*b0/(1 - minusA1) = 1.
    EXPECT_NEAR (filter.b0, w / (w + 2.0), 1e-7);
    EXPECT_NEAR (filter.b1, w / (w + 2.0), 1e-7);
    EXPECT_NEAR (filter.minusA1, (2.0 - w) / (w + 2.0), 1e-7);

    // DC passes at unity; the response at f is that of H(z) = b0 (1 + z^-1) / (1 - minusA1 z^-1).
    for (double f : { 20.0, 2000.0, 10000.0 })
    {
        ZeBiquad run = filter;
        const auto z1 = std::polar (1.0, -2.0 * testsignals::pi * f / sampleRate);
        const double expected = std::abs ((double) filter.b0 * (1.0 + z1) / (1.0 - (double) filter.minusA1 * z1));
        EXPECT_NEAR (measuredGain (run, f, sampleRate, true), expected, 2e-3) << f;
    }
}

TEST (ZeBiquad, FirstOrderProcessingIgnoresTheSecondOrderTerms)
{
    ZeBiquad clean;
    clean.setSampleRate (48000.0);
    clean.setLowPass (3000.0f, 0.707f, 1);

    // The copy gets values in b2, minusA2, x2, y1 and y2; the first-order output must still match
    // the clean copy bit for bit.
    ZeBiquad dirty = clean;
    dirty.b2 = 123.0f;
    dirty.minusA2 = -7.0f;
    dirty.x2 = 5.0f;
    dirty.y1 = 9.0f;
    dirty.y2 = -3.0f;

    auto a = testsignals::sine (440.0, 48000.0, 256);
    auto b = a;
    clean.processFirstOrder (a.data(), 256);
    dirty.processFirstOrder (b.data(), 256);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;
}

TEST (ZeBiquad, ClearKeepsCoefficientsAndZeroesHistory)
{
    ZeBiquad filter;
    filter.setSampleRate (48000.0);
    filter.setHighPass (30.0f, 0.707f);
    auto signal = testsignals::sine (50.0, 48000.0, 100);
    filter.process (signal.data(), 100);
    const float b0 = filter.b0;

    // clear() zeroes the history but keeps the design, so the section can restart without being
    // designed again.
    filter.clear();
    EXPECT_EQ (filter.b0, b0);
    EXPECT_EQ (filter.x1, 0.0f);
    EXPECT_EQ (filter.y1, 0.0f);
    EXPECT_EQ (filter.y2, 0.0f);
}
