#include "dsp/ZeTuner.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double twoPi = 2.0 * testsignals::pi;

constexpr double tunerRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// How far an estimate lies from a frequency, in cents; a "no pitch" or missing estimate lies
// thousands of cents away.
double centsOff (double estimate, double frequency)
{
    return estimate > 0.0 ? 1200.0 * std::log2 (estimate / frequency) : 1.0e6;
}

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
// 1024-sample window: the lags stop at the window's last index. Below 44.1 kHz the decimation
// keeps the decimated rate at 7350 Hz or more.
INSTANTIATE_TEST_SUITE_P (Rates, ZeTunerSizes, ::testing::Values (
    SizeCase { 6000.0, 1, 1024, 11, 6000.0, 463 },
    SizeCase { 8000.0, 1, 1024, 11, 8000.0, 617 },
    SizeCase { 11025.0, 1, 1024, 11, 11025.0, 851 },
    SizeCase { 16000.0, 2, 1024, 11, 8000.0, 617 },
    SizeCase { 22050.0, 3, 1024, 11, 7350.0, 567 },
    SizeCase { 32000.0, 4, 1024, 11, 8000.0, 617 },
    SizeCase { 40000.0, 5, 1024, 11, 8000.0, 617 },
    SizeCase { 44100.0, 6, 1024, 11, 7350.0, 567 },
    SizeCase { 48000.0, 6, 1024, 11, 8000.0, 617 },
    SizeCase { 88200.0, 6, 1024, 11, 14700.0, 1023 },
    SizeCase { 96000.0, 12, 2048, 12, 8000.0, 617 },
    SizeCase { 192000.0, 12, 2048, 12, 16000.0, 1233 }));

//==================================================================================================
// The notes from the low E of a bass (41.2 Hz) to the 24th fret of a guitar's high E (1318.5 Hz),
// every semitone, at every rate.
std::vector<double> noteTable()
{
    std::vector<double> notes;
    for (int k = -41; k <= 19; ++k) // E1 ... E6, k semitones from A4
        notes.push_back (440.0 * std::pow (2.0, k / 12.0));
    return notes;
}

// Measured accuracy (pure tones, 0.5 and 0.002 peak, third window): the error grows with the
// pitch as the periods get fewer decimated samples and the parabolic refinement's own bias shows.
// Largest measured over all rates: 0.40 cents below 340 Hz, 0.85 below 680 Hz, 2.0 below 1 kHz and
// 4.8 above (1174.7 Hz at 7350 Hz, 6.3 samples per period). The tolerance is that envelope with a
// little room.
double toleranceCents (double frequency)
{
    if (frequency < 340.0)
        return 0.5;
    if (frequency < 680.0)
        return 1.0;
    if (frequency < 1000.0)
        return 2.5;
    return 5.5;
}

// A window that starts with the tone also holds the cascade's onset: 1.7 cents measured at 110 Hz
// and 48 kHz, up to 3.0 at 384 kHz.
constexpr double firstWindowCents = 4.0;

struct ToneCase
{
    double rate;
    double frequency;
};

void PrintTo (const ToneCase& c, std::ostream* os) { *os << c.frequency << " Hz at " << c.rate << " Hz"; }

class ZeTunerTones : public ::testing::TestWithParam<ToneCase> {};

TEST_P (ZeTunerTones, PureToneIsFound)
{
    const auto& c = GetParam();
    TunerRig rig (c.rate);
    EXPECT_NEAR (centsOff (rig.measure (c.frequency), c.frequency), 0.0, toleranceCents (c.frequency));
}

std::vector<ToneCase> toneCases (const std::vector<double>& notes)
{
    std::vector<ToneCase> cases;
    for (double rate : tunerRates)
        for (double f : notes)
            cases.push_back ({ rate, f });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeTunerTones, ::testing::ValuesIn (toneCases (noteTable())));

class ZeTunerQuietTones : public ::testing::TestWithParam<ToneCase> {};

// Just above the -60 dBFS floor (RMS about -57 dBFS) the tone is still found, as accurately as a
// loud one: the cascade's passband reaches the top of the range at every rate. Open strings and
// the top of the range.
TEST_P (ZeTunerQuietTones, QuietToneAboveTheFloorIsFound)
{
    const auto& c = GetParam();
    TunerRig rig (c.rate);
    EXPECT_NEAR (centsOff (rig.measure (c.frequency, 0.002f), c.frequency), 0.0, toleranceCents (c.frequency));
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeTunerQuietTones, ::testing::ValuesIn (toneCases ({ 41.2, 82.41, 110.0, 146.83, 196.0, 246.94,
                                                                                      329.63, 659.26, 987.77, 1318.51 })));

//==================================================================================================
// Below about 6 kHz the 3 kHz cut-off would lie above Nyquist: it comes down with the rate, and
// the tuner still reads the notes that fit.
TEST (ZeTuner, CutOffStaysBelowNyquistAtLowRates)
{
    EXPECT_EQ (ZeTuner::cutOffFor (7500.0), 3000.0f);
    EXPECT_EQ (ZeTuner::cutOffFor (48000.0), 3000.0f);
    for (double rate : { 1000.0, 2000.0, 4000.0, 5512.5, 6000.0, 7000.0, 7500.0, 8000.0 })
    {
        SCOPED_TRACE (rate);
        // JUCE's design wants the whole transition band (0.03 of the rate) below Nyquist.
        EXPECT_LT (ZeTuner::cutOffFor (rate) / rate + 0.015, 0.5);

        TunerRig rig (rate, 64);
        const double tone = std::min (440.0, rate / 10.0);
        EXPECT_NEAR (centsOff (rig.measure (tone), tone), 0.0, 1.5);
    }
}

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
    ASSERT_NEAR (centsOff (rig.measure (110.0, 0.5f, 2), 110.0), 0.0, toleranceCents (110.0));

    const double frequency = c.frequency < 0.0 ? rig.tuner.getDecimatedRate() + c.frequency : c.frequency;
    EXPECT_EQ (rig.measure (frequency, c.amplitude), ZeTuner::noPitch) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeTunerNoPitch, ::testing::Combine (::testing::ValuesIn (tunerRates), ::testing::Values (
    NoPitchCase { "below the range", 20.0, 0.5f },
    NoPitchCase { "above the range", 2000.0, 0.5f },
    NoPitchCase { "below -60 dBFS", 196.0, 0.001f },
    NoPitchCase { "silence", 0.0, 0.0f })));

// 1 kHz below the decimated rate: would alias to 1 kHz without the anti-alias cascade. Only where
// the tuner decimates (below 14.7 kHz nothing aliases, and that tone would lie above Nyquist).
INSTANTIATE_TEST_SUITE_P (DecimatedRates, ZeTunerNoPitch, ::testing::Combine (
    ::testing::Values (16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
    ::testing::Values (NoPitchCase { "alias of 1 kHz", -1000.0, 0.5f })));

//==================================================================================================
TEST (ZeTuner, EstimateChangesOnlyWhenAWindowCompletes)
{
    TunerRig rig (48000.0);
    const int length = rig.collectionLength();
    EXPECT_EQ (rig.tuner.detectedFrequency(), 0.0);

    rig.run (testsignals::sine (110.0, 48000.0, length - 1, 0.5f));
    EXPECT_EQ (rig.tuner.detectedFrequency(), 0.0);
    rig.run (std::vector<float> (1, 0.0f));
    EXPECT_NEAR (centsOff (rig.tuner.detectedFrequency(), 110.0), 0.0, firstWindowCents);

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
    ASSERT_NEAR (centsOff (rig.tuner.detectedFrequency(), 110.0), 0.0, toleranceCents (110.0));

    rig.muted.store (c.muted ? 1.0f : 0.0f);
    rig.tuner.parameterChanged ("isTunerMuted", c.muted ? 1.0f : 0.0f);
    rig.showPage (c.page);
    EXPECT_EQ (rig.tuner.isActive(), c.analyses);

    const auto signal = testsignals::sine (196.0, 48000.0, 3 * rig.collectionLength(), 0.5f);
    const auto out = rig.run (signal);

    EXPECT_NEAR (centsOff (rig.tuner.detectedFrequency(), c.analyses ? 196.0 : 110.0), 0.0, toleranceCents (196.0));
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
        ASSERT_NEAR (centsOff (rig.tuner.detectedFrequency(), 110.0), 0.0, firstWindowCents);

        rig.run (testsignals::sine (196.0, 48000.0, length / 2, 0.5f));
        if (reShow)
        {
            rig.showPage (1.0f);
            rig.showPage (0.0f);
        }

        rig.run (std::vector<float> ((size_t) (length - length / 2 - 1), 0.0f));
        EXPECT_NEAR (centsOff (rig.tuner.detectedFrequency(), 110.0), 0.0, firstWindowCents);
        rig.run (std::vector<float> (1, 0.0f));

        // Half a window of 196 Hz is plenty to read it (4.5 cents low measured, the tone ending in
        // the window); cleared, the window holds only silence.
        if (reShow)
            EXPECT_EQ (rig.tuner.detectedFrequency(), ZeTuner::noPitch);
        else
            EXPECT_NEAR (centsOff (rig.tuner.detectedFrequency(), 196.0), 0.0, 6.0);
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
    ASSERT_NEAR (centsOff (perWindow[1], 110.0), 0.0, firstWindowCents);
    ASSERT_NEAR (centsOff (perWindow[3], 196.0), 0.0, toleranceCents (196.0));
    ASSERT_NEAR (centsOff (perWindow[5], 329.63), 0.0, toleranceCents (329.63));

    TunerRig rig (c.rate, c.preparedBlock);
    for (int start = 0; start < windows * length; start += c.block)
    {
        const int n = juce::jmin (c.block, windows * length - start);
        rig.run (std::vector<float> (signal.begin() + start, signal.begin() + start + n), n);
        // The cascade snaps tiny states to zero at the end of each stretch, as JUCE's filters do:
        // worth about 1e-5 Hz (2e-4 cents) here.
        const double expected = perWindow[(size_t) ((start + n) / length)];
        if (expected == 0.0)
            ASSERT_EQ (rig.tuner.detectedFrequency(), 0.0) << "after sample " << start + n;
        else
            ASSERT_NEAR (centsOff (rig.tuner.detectedFrequency(), expected), 0.0, 0.01) << "after sample " << start + n;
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
        EXPECT_NEAR (centsOff (rig.measure (110.0), 110.0), 0.0, toleranceCents (110.0));
    }
}

//==================================================================================================
struct PrepareSequence
{
    double firstRate;
    int firstBlock;
    double secondRate;
    int secondBlock;
};

void PrintTo (const PrepareSequence& c, std::ostream* os)
{
    *os << c.firstRate << "/" << c.firstBlock << " then " << c.secondRate << "/" << c.secondBlock;
}

class ZeTunerPrepareAgain : public ::testing::TestWithParam<PrepareSequence> {};

// A host prepares again, at a lower rate or a smaller block, while a window is three quarters
// full: the collection restarts with the new rate's window, whose first estimate comes exactly one
// collection length later and reads the tone.
TEST_P (ZeTunerPrepareAgain, CollectionRestartsWithTheNewWindow)
{
    const auto& c = GetParam();
    TunerRig rig (c.firstRate, c.firstBlock);
    rig.muted.store (0.0f);
    rig.tuner.parameterChanged ("isTunerMuted", 0.0f);

    rig.run (testsignals::sine (110.0, c.firstRate, rig.collectionLength(), 0.5f));
    ASSERT_NEAR (centsOff (rig.tuner.detectedFrequency(), 110.0), 0.0, firstWindowCents);
    rig.run (testsignals::sine (110.0, c.firstRate, rig.collectionLength() * 3 / 4, 0.5f));

    rig.sampleRate = c.secondRate;
    rig.block = c.secondBlock;
    rig.tuner.prepare (c.secondRate, (juce::uint32) c.secondBlock);
    const int length = rig.collectionLength();

    const auto tone = testsignals::sine (196.0, c.secondRate, length, 0.5f);
    rig.run (std::vector<float> (tone.begin(), tone.end() - 1));
    EXPECT_NEAR (centsOff (rig.tuner.detectedFrequency(), 110.0), 0.0, firstWindowCents) << "a window completed early";
    rig.run (std::vector<float> (tone.end() - 1, tone.end()));
    EXPECT_NEAR (centsOff (rig.tuner.detectedFrequency(), 196.0), 0.0, firstWindowCents);
}

INSTANTIATE_TEST_SUITE_P (Sequences, ZeTunerPrepareAgain, ::testing::Values (
    PrepareSequence { 96000.0, 512, 44100.0, 512 },
    PrepareSequence { 192000.0, 8192, 48000.0, 8192 },
    PrepareSequence { 384000.0, 1024, 22050.0, 7 },
    PrepareSequence { 48000.0, 4096, 8000.0, 1 },
    PrepareSequence { 48000.0, 8192, 48000.0, 64 },
    PrepareSequence { 44100.0, 441, 96000.0, 1000 }));
