#include "dsp/ZeTuner.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double twoPi = 2.0 * testsignals::pi;

constexpr double tunerRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// A tuner bound to its own raw values, showing its page with muting on (the defaults of a page
// the user just opened).
struct TunerRig
{
    explicit TunerRig (double rate, int blockSize = 512)
        : sampleRate (rate), block (blockSize)
    {
        tuner.bind ({ &muted, &pitch, &page });
        tuner.prepare (rate, (juce::uint32) blockSize);
    }

    // Input samples per analysed window.
    int collectionLength() const { return tuner.getDecimation() * tuner.getWindowSize(); }

    // Runs the signal through in blocks of `block` samples on channel 0 and a copy on channel 1;
    // returns what left the tuner.
    juce::AudioBuffer<float> run (const std::vector<float>& signal, int blockSize = 0)
    {
        const int n = blockSize > 0 ? blockSize : block;
        juce::AudioBuffer<float> out (2, (int) signal.size());
        for (int start = 0; start < (int) signal.size(); start += n)
        {
            const int count = juce::jmin (n, (int) signal.size() - start);
            juce::AudioBuffer<float> buffer (2, count);
            buffer.copyFrom (0, 0, signal.data() + start, count);
            buffer.copyFrom (1, 0, signal.data() + start, count);
            tuner.process (buffer);
            out.copyFrom (0, start, buffer, 0, 0, count);
            out.copyFrom (1, start, buffer, 1, 0, count);
        }
        return out;
    }

    // The estimate after `windows` whole windows of a tone.
    double measure (double frequency, float amplitude = 0.5f, int windows = 3)
    {
        run (testsignals::sine (frequency, sampleRate, windows * collectionLength(), amplitude));
        return tuner.detectedFrequency();
    }

    void showPage (float value)
    {
        page.store (value);
        tuner.parameterChanged ("fxVisible", value);
    }

    std::atomic<float> muted { 1.0f }, pitch { 440.0f }, page { 0.0f };
    double sampleRate;
    int block;
    ZeTuner tuner;
};
} // namespace

//==================================================================================================
struct SizeCase
{
    double rate;
    int decimation, windowSize, fftOrder;
    double decimatedRate;
    int maxLag;
};

class ZeTunerSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P (ZeTunerSizes, FollowTheRate)
{
    const auto& c = GetParam();
    TunerRig rig (c.rate);
    EXPECT_EQ (rig.tuner.getDecimation(), c.decimation);
    EXPECT_EQ (rig.tuner.getWindowSize(), c.windowSize);
    EXPECT_EQ (rig.tuner.getFftOrder(), c.fftOrder);
    EXPECT_DOUBLE_EQ (rig.tuner.getDecimatedRate(), c.decimatedRate);
    EXPECT_EQ (rig.tuner.getMaxLag(), c.maxLag);
    EXPECT_GT (rig.tuner.getNumFilterSections(), 0);
}

// 88.2 kHz decimates by 6 to 14.7 kHz, where two periods of 26 Hz (1133 lags) would not fit the
// 1024-sample window: the lags stop at the window's last index.
INSTANTIATE_TEST_SUITE_P (Rates, ZeTunerSizes, ::testing::Values (
    SizeCase { 44100.0, 6, 1024, 11, 7350.0, 567 },
    SizeCase { 48000.0, 6, 1024, 11, 8000.0, 617 },
    SizeCase { 88200.0, 6, 1024, 11, 14700.0, 1023 },
    SizeCase { 96000.0, 12, 2048, 12, 8000.0, 617 },
    SizeCase { 192000.0, 12, 2048, 12, 16000.0, 1233 }));

//==================================================================================================
// How far the parabolic refinement alone moves the estimate of a pure tone: fitted to three samples
// of the normalised function around its first peak (close to cos(w (tau - period)), w = 2 pi /
// period), the parabola's vertex lies at tau0 + 0.5 tan(w d) cot(w / 2) instead of tau0 + d. With
// five or six decimated samples per period (the top notes below 96 kHz) that is worth a few hertz.
double refinementBiasHz (double frequency, double decimatedRate)
{
    const double period = decimatedRate / frequency;
    const double tau0 = std::round (period);
    const double d = period - tau0;
    const double w = twoPi / period;
    const double vertex = tau0 + 0.5 * std::tan (w * d) / std::tan (w / 2.0);
    return decimatedRate / vertex - frequency;
}

struct ToneCase
{
    double rate;
    double frequency;
};

class ZeTunerTones : public ::testing::TestWithParam<ToneCase> {};

// Open strings to the 24th fret of the high E string, at every rate: within 0.2 Hz beyond the
// refinement's own bias (below 0.02 Hz up to 440 Hz, up to 3.4 Hz at 1318.5 Hz and 44.1 kHz).
TEST_P (ZeTunerTones, PureToneIsFound)
{
    const auto& c = GetParam();
    TunerRig rig (c.rate);
    const double bias = refinementBiasHz (c.frequency, rig.tuner.getDecimatedRate());
    EXPECT_NEAR (rig.measure (c.frequency), c.frequency, 0.2 + std::abs (bias)) << "bias " << bias;
}

// Just above the -60 dBFS floor (RMS about -57 dBFS) the tone is still found: the cascade's
// passband reaches the top of the range at every rate.
TEST_P (ZeTunerTones, QuietToneAboveTheFloorIsFound)
{
    const auto& c = GetParam();
    TunerRig rig (c.rate);
    const double bias = refinementBiasHz (c.frequency, rig.tuner.getDecimatedRate());
    EXPECT_NEAR (rig.measure (c.frequency, 0.002f), c.frequency, 0.2 + std::abs (bias));
}

std::vector<ToneCase> toneCases()
{
    std::vector<ToneCase> cases;
    for (double rate : tunerRates)
        for (double f : { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 440.0, 659.26, 987.77, 1318.5 })
            cases.push_back ({ rate, f });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeTunerTones, ::testing::ValuesIn (toneCases()));

//==================================================================================================
struct NoPitchCase
{
    const char* name;
    double frequency; // 0: silence; negative: R + frequency, R the decimated rate
    float amplitude;
};

class ZeTunerNoPitch : public ::testing::TestWithParam<std::tuple<double, NoPitchCase>> {};

TEST_P (ZeTunerNoPitch, ReportsNoPitch)
{
    const auto rate = std::get<0> (GetParam());
    const auto& c = std::get<1> (GetParam());
    TunerRig rig (rate);

    // A good estimate first, so "no pitch" is a change and not the initial value.
    ASSERT_NEAR (rig.measure (110.0, 0.5f, 2), 110.0, 0.2);

    const double frequency = c.frequency < 0.0 ? rig.tuner.getDecimatedRate() + c.frequency : c.frequency;
    EXPECT_EQ (rig.measure (frequency, c.amplitude), ZeTuner::noPitch) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeTunerNoPitch, ::testing::Combine (::testing::ValuesIn (tunerRates), ::testing::Values (
    NoPitchCase { "below the range", 20.0, 0.5f },
    NoPitchCase { "above the range", 2000.0, 0.5f },
    NoPitchCase { "below -60 dBFS", 196.0, 0.001f },
    NoPitchCase { "silence", 0.0, 0.0f },
    // 1 kHz below the decimated rate: would alias to 1 kHz without the anti-alias cascade.
    NoPitchCase { "alias of 1 kHz", -1000.0, 0.5f })));

//==================================================================================================
TEST (ZeTuner, EstimateChangesOnlyWhenAWindowCompletes)
{
    TunerRig rig (48000.0);
    const int length = rig.collectionLength();
    EXPECT_EQ (rig.tuner.detectedFrequency(), 0.0);

    rig.run (testsignals::sine (110.0, 48000.0, length - 1, 0.5f));
    EXPECT_EQ (rig.tuner.detectedFrequency(), 0.0);
    rig.run (std::vector<float> (1, 0.0f));
    EXPECT_NEAR (rig.tuner.detectedFrequency(), 110.0, 0.2);

    // Silence in the next window keeps the estimate until that window is full.
    const double held = rig.tuner.detectedFrequency();
    rig.run (std::vector<float> ((size_t) length - 1, 0.0f));
    EXPECT_EQ (rig.tuner.detectedFrequency(), held);
    rig.run (std::vector<float> (1, 0.0f));
    EXPECT_EQ (rig.tuner.detectedFrequency(), ZeTuner::noPitch);
}

//==================================================================================================
struct PageCase
{
    float page;
    bool muted;
    bool analyses;
    bool silences;
};

class ZeTunerPage : public ::testing::TestWithParam<PageCase> {};

// The page counts as the tuner's by its integer part; muting acts only there.
TEST_P (ZeTunerPage, AnalysesAndMutesOnlyOnTheTunerPage)
{
    const auto& c = GetParam();
    TunerRig rig (48000.0);
    rig.measure (110.0);
    ASSERT_NEAR (rig.tuner.detectedFrequency(), 110.0, 0.2);

    rig.muted.store (c.muted ? 1.0f : 0.0f);
    rig.tuner.parameterChanged ("isTunerMuted", c.muted ? 1.0f : 0.0f);
    rig.showPage (c.page);
    EXPECT_EQ (rig.tuner.isActive(), c.analyses);

    const auto signal = testsignals::sine (196.0, 48000.0, 3 * rig.collectionLength(), 0.5f);
    const auto out = rig.run (signal);

    EXPECT_NEAR (rig.tuner.detectedFrequency(), c.analyses ? 196.0 : 110.0, 0.2);
    for (int ch = 0; ch < 2; ++ch)
    {
        if (c.silences)
            EXPECT_EQ (out.getMagnitude (ch, 0, out.getNumSamples()), 0.0f);
        else
            for (int i = 0; i < out.getNumSamples(); i += 97)
                ASSERT_EQ (out.getSample (ch, i), signal[(size_t) i]);
    }

    // prepare takes the same decisions from the raw values.
    rig.tuner.prepare (48000.0, 512);
    EXPECT_EQ (rig.tuner.isActive(), c.analyses);
    EXPECT_EQ (rig.tuner.isMuted(), c.muted);
}

INSTANTIATE_TEST_SUITE_P (Pages, ZeTunerPage, ::testing::Values (
    PageCase { 0.0f, true, true, true },
    PageCase { 0.0f, false, true, false },
    PageCase { 0.5f, true, true, true },
    PageCase { 0.99f, true, true, true },
    PageCase { 1.0f, true, false, false },
    PageCase { 2.99f, true, false, false },
    PageCase { 3.0f, false, false, false }));

// Showing the page clears the filters and buffers, but the next window still completes where the
// collection stood.
TEST (ZeTuner, ShowingThePageStartsFromClearedBuffers)
{
    for (bool reShow : { false, true })
    {
        TunerRig rig (48000.0);
        const int length = rig.collectionLength();
        rig.muted.store (0.0f);
        rig.tuner.parameterChanged ("isTunerMuted", 0.0f);

        rig.run (testsignals::sine (110.0, 48000.0, length, 0.5f));
        ASSERT_NEAR (rig.tuner.detectedFrequency(), 110.0, 0.2);

        rig.run (testsignals::sine (196.0, 48000.0, length / 2, 0.5f));
        if (reShow)
        {
            rig.showPage (1.0f);
            rig.showPage (0.0f);
        }

        rig.run (std::vector<float> ((size_t) (length - length / 2 - 1), 0.0f));
        EXPECT_NEAR (rig.tuner.detectedFrequency(), 110.0, 0.2);
        rig.run (std::vector<float> (1, 0.0f));

        // Half a window of 196 Hz is plenty to read it; cleared, the window holds only silence.
        if (reShow)
            EXPECT_EQ (rig.tuner.detectedFrequency(), ZeTuner::noPitch);
        else
            EXPECT_NEAR (rig.tuner.detectedFrequency(), 196.0, 1.0);
    }
}

//==================================================================================================
struct BlockCase
{
    double rate;
    int preparedBlock;
    int block;
};

class ZeTunerBlocks : public ::testing::TestWithParam<BlockCase> {};

// Windows are counted in input samples: whatever the block sizes, every window completes at the
// same sample and gives the same estimate.
TEST_P (ZeTunerBlocks, WindowTimingIgnoresBlockBoundaries)
{
    const auto& c = GetParam();

    TunerRig reference (c.rate);
    const int length = reference.collectionLength();
    reference.tuner.prepare (c.rate, (juce::uint32) length);

    // Three notes whose changes fall inside windows.
    std::vector<float> signal;
    for (auto [f, n] : { std::pair { 110.0, length * 3 / 2 }, std::pair { 196.0, length * 2 }, std::pair { 329.63, length * 3 / 2 } })
    {
        const auto part = testsignals::sine (f, c.rate, n, 0.4f);
        signal.insert (signal.end(), part.begin(), part.end());
    }
    const int windows = (int) signal.size() / length;

    std::vector<double> perWindow { reference.tuner.detectedFrequency() };
    for (int k = 0; k < windows; ++k)
    {
        reference.run (std::vector<float> (signal.begin() + k * length, signal.begin() + (k + 1) * length), length);
        perWindow.push_back (reference.tuner.detectedFrequency());
    }
    ASSERT_NEAR (perWindow[1], 110.0, 0.2);
    ASSERT_NEAR (perWindow[3], 196.0, 0.2);
    ASSERT_NEAR (perWindow[5], 329.63, 0.3);

    TunerRig rig (c.rate, c.preparedBlock);
    for (int start = 0; start < windows * length; start += c.block)
    {
        const int n = juce::jmin (c.block, windows * length - start);
        rig.run (std::vector<float> (signal.begin() + start, signal.begin() + start + n), n);
        // JUCE's filters snap tiny states to zero at the end of each block, worth about 1e-5 Hz here.
        ASSERT_NEAR (rig.tuner.detectedFrequency(), perWindow[(size_t) ((start + n) / length)], 1e-3)
            << "after sample " << start + n;
    }
}

INSTANTIATE_TEST_SUITE_P (Blocks, ZeTunerBlocks, ::testing::Values (
    BlockCase { 48000.0, 1, 1 },
    BlockCase { 48000.0, 100, 100 },
    BlockCase { 48000.0, 512, 512 },
    BlockCase { 48000.0, 8192, 8192 },
    BlockCase { 44100.0, 441, 441 },
    BlockCase { 88200.0, 256, 256 },
    BlockCase { 192000.0, 4096, 4096 },
    BlockCase { 192000.0, 8192, 8192 },
    // Longer blocks than announced are analysed in pieces of the announced size.
    BlockCase { 96000.0, 64, 1000 }));

// A NaN or infinity in the input must not blind the detector: the filters clear themselves and
// the next clean window is measured as usual.
TEST (ZeTuner, FindsThePitchAgainAfterANonFiniteInput)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        TunerRig rig (48000.0);
        auto signal = testsignals::sine (220.0, 48000.0, rig.collectionLength(), 0.5f);
        signal[100] = bad;
        rig.run (signal);
        EXPECT_NEAR (rig.measure (110.0), 110.0, 0.5);
    }
}
