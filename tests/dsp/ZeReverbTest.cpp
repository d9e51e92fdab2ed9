/*
 * Tests the stereo reverb. Its stretch-at-a-time processing must match, bit for bit, a
 * sample-by-sample reference that runs on a second reverb's own elements. Other tests pin down the
 * delay lengths, tap delays and filter coefficients at 48 kHz, the law from level to wet and
 * output gain, recovery by reset after a NaN or an infinity, and stability and decay at rates from
 * 8 kHz to 384 kHz. makeReverb gives every test a reverb that is prepared, levelled and reset in
 * that order. measureTap finds a tap's delay by writing one impulse and stepping the buffer. run
 * drives whole signals through a reverb and returns a Stereo.
 */
#include "dsp/ZeReverb.h"
#include "support/TestSignals.h"
#include "EchoStageRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Prepares at the given rate, sets the level, then resets, so each test starts from an empty
// reverb at that level. The defaults are 48 kHz and full level.
std::unique_ptr<ZeReverb> makeReverb (float sampleRate = 48000.0f, float level = 1.0f)
{
    auto reverb = std::make_unique<ZeReverb>();
    reverb->prepare (sampleRate);
    reverb->setLevel (level);
    reverb->reset();
    return reverb;
}

// True when every sample of both channels is finite. The right channel is read at the left
// channel's indices, so both are taken to have the same length.
bool allFinite (const Stereo& s)
{
    for (size_t i = 0; i < s.left.size(); ++i)
        if (! std::isfinite (s.left[i]) || ! std::isfinite (s.right[i]))
            return false;
    return true;
}

// Samples after which an impulse written into a tap buffer first shows at a tap. `afterAdvance`:
// the tap is read after the element's advance (tank taps, the left side's tap 4), else before
// the write (the early reflections' other taps).
int measureTap (ZeReverbTapBuffer& element, int tap, bool afterAdvance)
{
    // Starts from an empty buffer, so the only 1.0 anywhere is the impulse written at n == 0.
    element.clear();
    // Two buffer lengths of steps give every tap time to pass the impulse. A tap never reached
    // returns -1, as the right early line's tap 1 does.
    for (int n = 0; n < element.getBufferSize() * 2; ++n)
    {
        // Read before the write: a tap that shows the impulse at step n returns n.
        if (! afterAdvance && element.read (tap) == 1.0f)
            return n;
        element.write (n == 0 ? 1.0f : 0.0f);
        element.advance();
        // A read after the advance sees the same state as the next step's read before the write,
        // so the same tap position measures one sample less this way.
        if (afterAdvance && element.read (tap) == 1.0f)
            return n;
    }
    return -1;
}
// The reverb sample by sample, as the design states it, on the elements of a second reverb
// prepared alike: per element the per-round read, write and advance, the low-passes one sample
// at a time, the modulation one value at a time.
struct SampleBySampleReverb
{
    // Owns a reverb prepared exactly like the one under test and reaches into its elements
    // directly; only the order of processing comes from this struct.
    explicit SampleBySampleReverb (float sampleRate, float level) : r (makeReverb (sampleRate, level)) {}

    // All-pass on a tap buffer: the delayed value d is read before the write, w = x - gain·d is
    // written, and d + gain·w comes out. Read, write, advance is the per-sample order the stretch
    // code has to reproduce.
    float allpass (ZeReverbTapBuffer& e, float gain, float x)
    {
        const float d = e.read (0);
        const float w = x - gain * d;
        e.write (w);
        e.advance();
        return d + gain * w;
    }

    // Plain delay: returns what tap 0 holds before x is written, then moves one sample on.
    float line (ZeReverbTapBuffer& e, float x)
    {
        const float out = e.read (0);
        e.write (x);
        e.advance();
        return out;
    }

    // Takes one LFO value per sample and reads at the fractional delay plus that value. The read
    // position is stepped before the write. The signs are the reverse of allpass: the feedback is
    // +gain and the output is v - gain·w.
    float modulated (ZeReverbModAllpass& a, float x)
    {
        float s;
        // A count of 1 yields one modulation value and moves the LFO phase a single step; the
        // stretch test compares that phase at the end.
        a.lfo.nextBlock (&s, 1);
        const float v = a.line.read (a.delay + s);
        a.line.stepRead();
        const float w = x + a.gain * v;
        a.line.write (w);
        return v - a.gain * w;
    }

    void process (float* left, float* right, int count, bool spillingOver)
    {
        // Spilling over zeroes only what enters the input low-passes. The early lines and the tank
        // keep ringing, and the dry signal is still added at the end.
        const float ig = spillingOver ? 0.0f : 1.0f;
        for (int i = 0; i < count; ++i)
        {
            const float xL = left[i], xR = right[i];
            const float uL = r->inputLowPass[0].process (ig * xL);
            const float uR = r->inputLowPass[1].process (ig * xR);

            auto& el = r->earlyLines[0];
            // Every left tap except tap 4 is read before the write. Tap 4 is read after the
            // advance, which is why measureTap is called with afterAdvance for it.
            const float l7 = el.read (7), l6 = el.read (6), l5 = el.read (5), l3 = el.read (3), l2 = el.read (2), l0 = el.read (0);
            el.write (0.5f * uL + 0.3f * uR);
            el.advance();
            const float l4 = el.read (4);
            // Tap 0 is taken at full weight and the others are scaled. The direct term is half of
            // 0.4 of the own input plus 0.2 of the other input, and it is the only sound before
            // the first reflection at 951 samples.
            const float erL = l0 + 0.6f * l2 + 0.4f * l3 + 0.3f * l4 + 0.3f * l5 + 0.1f * l6 + 0.1f * l7 + 0.5f * (0.4f * uL + 0.2f * uR);

            auto& er = r->earlyLines[1];
            // The right side reads all its taps before the write, tap 4 included. It never reads
            // tap 1. Its mix mirrors the left, with uL and uR swapped in the direct term.
            const float r7 = er.read (7), r6 = er.read (6), r5 = er.read (5), r4 = er.read (4), r3 = er.read (3), r2 = er.read (2), r0 = er.read (0);
            er.write (0.3f * uL + 0.5f * uR);
            er.advance();
            const float erR = r0 + 0.6f * r2 + 0.4f * r3 + 0.3f * r4 + 0.3f * r5 + 0.1f * r6 + 0.1f * r7 + 0.5f * (0.4f * uR + 0.2f * uL);

            // The tank is fed the mean of both filtered inputs after it passes through the four
            // diffusers in turn.
            float m = 0.5f * (uL + uR);
            for (auto& d : r->diffusers)
                m = allpass (d, d.gain, m);

            // Each tank side takes that mean plus the cross-feed that the other side left at the
            // previous sample.
            float sL = modulated (r->modulatedAllpasses[0], m + r->crossFeedLeft);
            sL = r->dampingLowPass[0].process (line (r->tankLines[0], sL));
            sL = allpass (r->tankAllpasses[0], r->tankAllpasses[0].gain, sL);
            const float out1 = line (r->tankLines[1], sL);

            float sR = modulated (r->modulatedAllpasses[1], m + r->crossFeedRight);
            sR = r->dampingLowPass[1].process (line (r->tankLines[2], sR));
            sR = allpass (r->tankAllpasses[1], r->tankAllpasses[1].gain, sR);
            const float out3 = line (r->tankLines[3], sR);

            // The cross-feed is updated only after both sides have used the old values. Each
            // side's last line output feeds the other side's next sample.
            r->crossFeedRight = ZeReverb::crossFeedGain * out1;
            r->crossFeedLeft = ZeReverb::crossFeedGain * out3;

            const auto& L0 = r->tankLines[0];
            const auto& L1 = r->tankLines[1];
            const auto& L2 = r->tankLines[2];
            const auto& L3 = r->tankLines[3];
            const auto& AL = r->tankAllpasses[0];
            const auto& AR = r->tankAllpasses[1];
            // Tail taps are read after every element of the round has advanced. The left tail adds
            // mostly right-side elements (L2, L3) and subtracts left ones, and the right tail does
            // the reverse.
            const float tailL = 0.6f * (L2.read (1) + L2.read (2) - AR.read (1) + L3.read (1) - L0.read (1) - AL.read (1) - L1.read (1));
            const float tailR = 0.6f * (L0.read (3) + L0.read (2) - AL.read (2) + L1.read (2) - L2.read (3) - AR.read (2) - L3.read (2));

            // Early reflections are weighted 0.52 and the tail 0.48. The mix is scaled by wet,
            // added to the dry input, and the sum is multiplied by the output gain. With wet 0 and
            // gain 1 the output is the input bit for bit.
            left[i] = (r->wet * (0.52f * erL + 0.48f * tailL) + xL) * r->outputGain;
            right[i] = (r->wet * (0.48f * tailR + 0.52f * erR) + xR) * r->outputGain;
        }
    }

    // The reverb whose elements this reference runs on. The stretch test also compares its
    // positions and LFO phase.
    std::unique_ptr<ZeReverb> r;
};
} // namespace

// One sample rate, and the block size the stretch test cuts its signal into.
struct StretchCase
{
    float rate;
    int block;
};

void PrintTo (const StretchCase& c, std::ostream* os) { *os << c.rate << " Hz, blocks of " << c.block; }

class ZeReverbStretches : public ::testing::TestWithParam<StretchCase>
{
};

TEST_P (ZeReverbStretches, GiveWhatSampleBySampleProcessingGives)
{
    // The reverb works through each element a stretch at a time; sample by sample the design
    // gives the same numbers to the last bit, at every rate (the short elements of 8 kHz and the
    // taps clamped to their buffers at 384 kHz among them) and every block size.
    const auto c = GetParam();
    // Both reverbs use level 0.9, so the wet path and the output gain are both in play.
    auto reverb = makeReverb (c.rate, 0.9f);
    SampleBySampleReverb reference (c.rate, 0.9f);

    // Half a second plus 777 samples, for example 24777 at 48 kHz, so most block sizes leave a
    // short last block.
    const int length = (int) c.rate / 2 + 777;
    auto left = testsignals::noise (length, 0.5f, 11u);
    auto right = testsignals::noise (length, 0.5f, 12u);
    for (int i = length / 3; i < length; ++i) // then the tail alone
        left[(size_t) i] = right[(size_t) i] = 0.0f;
    // The reference works on its own copies of the same input.
    auto expectedL = left, expectedR = right;

    for (int start = 0; start < length; start += c.block)
    {
        const int n = std::min (c.block, length - start);
        // Muting starts at the first block that begins past the midpoint, so both reverbs switch
        // in the same block.
        const bool muted = start > length / 2; // spilling over for the last part
        reverb->process (left.data() + start, right.data() + start, n, muted);
        reference.process (expectedL.data() + start, expectedR.data() + start, n, muted);
    }

    // Bit for bit (a NaN equals itself).
    for (int i = 0; i < length; ++i)
    {
        ASSERT_EQ (std::memcmp (&left[(size_t) i], &expectedL[(size_t) i], sizeof (float)), 0) << i;
        ASSERT_EQ (std::memcmp (&right[(size_t) i], &expectedR[(size_t) i], sizeof (float)), 0) << i;
    }
    // The tail after the midpoint must still be audible, or matching bit for bit would prove
    // little.
    EXPECT_GT (testsignals::rms (left.data() + length / 2, length / 4), 1.0e-3);
    // Besides the output, the tank line positions, the left early line positions and one LFO phase
    // must end where the reference left them, so the state moves identically too.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (reverb->tankLines[k].positions, reference.r->tankLines[k].positions);
    EXPECT_EQ (reverb->earlyLines[0].positions, reference.r->earlyLines[0].positions);
    EXPECT_EQ (reverb->modulatedAllpasses[1].lfo.phase, reference.r->modulatedAllpasses[1].lfo.phase);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, ZeReverbStretches,
                          ::testing::Values (StretchCase { 8000.0f, 1 }, StretchCase { 8000.0f, 29 }, StretchCase { 8000.0f, 512 },
                                             StretchCase { 11025.0f, 333 }, StretchCase { 16000.0f, 100 },
                                             StretchCase { 22050.0f, 1 }, StretchCase { 22050.0f, 64 }, StretchCase { 32000.0f, 777 },
                                             StretchCase { 44100.0f, 128 }, StretchCase { 48000.0f, 7 },
                                             StretchCase { 48000.0f, 128 }, StretchCase { 48000.0f, 8192 },
                                             StretchCase { 96000.0f, 1000 }, StretchCase { 192000.0f, 129 },
                                             StretchCase { 384000.0f, 4096 }));

class ZeReverbLowPass : public ::testing::TestWithParam<float>
{
};

TEST_P (ZeReverbLowPass, OneStepIsTheFourPassesOfTheStateVariableFilter)
{
    // The filter's single matrix step against the four passes written out, on noise, in double:
    // the same filter up to float rounding.
    const float sr = GetParam();
    // At 48 kHz these two cut-offs give the f values checked in LengthsAndCoefficientsAt48kHz:
    // 2860 Hz for the input low-pass and 9300 Hz for the damping low-pass.
    for (const float cutoff : { 2860.0f, 9300.0f })
    {
        ZeReverbStateVariableFilter filter;
        filter.prepare (sr, cutoff);
        // The reference takes the filter's own f and q, so only the single matrix step is tested
        // against four explicit passes, not the design.
        const double f = filter.f, q = filter.q;
        double low = 0.0, band = 0.0;

        const auto x = testsignals::noise (20000, 0.5f, 21u);
        double worst = 0.0, peak = 0.0;
        for (const float v : x)
        {
            for (int pass = 0; pass < 4; ++pass)
            {
                // Four passes per input sample, each adding 1e-25 to the low state; the filter's
                // one step has to give the same result.
                low = low + f * band + 1.0e-25;
                const double high = v - low - q * band;
                band = band + f * high;
            }
            // Compares the filter's output with the double-precision low state after all four
            // passes.
            worst = std::max (worst, std::abs (filter.process (v) - low));
            peak = std::max (peak, std::abs (low));
        }
        // The error bound is relative to the peak. The peak check makes sure the filter passed
        // enough signal for that bound to mean something.
        EXPECT_LT (worst, 1.0e-6 * peak) << cutoff;
        EXPECT_GT (peak, 0.05) << cutoff;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeReverbLowPass, ::testing::Values (8000.0f, 16000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f));

TEST (ZeReverbLowPass, StaysStableAtEveryRateAndUntouchedFrom20503Hz)
{
    // The four passes run away once f passes 2 (sqrt 2 - 1), which a 9300 Hz design did below
    // 17.1 kHz. The cut-off is kept below half the rate: the four-pass step's eigenvalues stay
    // inside the unit circle at every rate, and from 9300 / 0.4536 = 20503 Hz up the design is
    // what it was.
    for (const float sr : { 8000.0f, 11025.0f, 12000.0f, 16000.0f, 17000.0f, 18000.0f, 20000.0f, 20503.0f, 22050.0f, 32000.0f, 44100.0f })
    {
        for (const float cutoff : { 2860.0f, 9300.0f })
        {
            ZeReverbStateVariableFilter filter;
            filter.prepare (sr, cutoff);
            // 0.71 stays under the limit 2(sqrt 2 - 1), which is about 0.828.
            EXPECT_LT (filter.f, 0.71f) << sr << " " << cutoff;

            // Both eigenvalues of a real 2 x 2 matrix lie inside the unit circle when
            // |det| < 1 and |trace| < 1 + det.
            const double det = (double) filter.a11 * filter.a22 - (double) filter.a12 * filter.a21;
            // These two values are used in the eigenvalue test stated in the comment above.
            const double trace = (double) filter.a11 + filter.a22;
            EXPECT_LT (std::abs (det), 1.0) << sr << " " << cutoff;
            EXPECT_LT (std::abs (trace), 1.0 + det) << sr << " " << cutoff;

            // From 20503 Hz up, f must be exactly 2 sin(pi·cutoff/(4·sr)), computed in double and
            // rounded once to float.
            if (sr >= 20503.0f)
                EXPECT_EQ (filter.f, (float) (2.0 * std::sin ((double) cutoff * 3.14159265358979323846 / (4.0 * sr)))) << sr;
        }
    }
}

TEST (ZeReverb, LengthsAndCoefficientsAt48kHz)
{
    auto reverb = makeReverb();

    // Diffuser lengths at 48 kHz, in samples.
    const int diffusers[] = { 230, 172, 609, 446 };
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (reverb->diffusers[k].length, diffusers[k]) << k;
    const float diffuserGains[] = { 0.75f, 0.75f, 0.625f, 0.625f };
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (reverb->diffusers[k].gain, diffuserGains[k]) << k;

    // 0.12 s is 5759.9999 samples in double precision but exactly 5760 in single.
    const int tank[] = { 7200, 5760, 6720, 5280 };
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (reverb->tankLines[k].length, tank[k]) << k;

    // Tank all-pass lengths and gain. The left early line is as long as the right tank all-pass,
    // at 4272 samples.
    EXPECT_EQ (reverb->tankAllpasses[0].length, 2880);
    EXPECT_EQ (reverb->tankAllpasses[1].length, 4272);
    EXPECT_EQ (reverb->tankAllpasses[0].gain, 0.3935f);
    EXPECT_EQ (reverb->earlyLines[0].length, 4272);
    EXPECT_EQ (reverb->earlyLines[1].length, 3312);

    // Base delays of the modulated all-passes: 960 samples is 20 ms and 1440 is 30 ms at 48 kHz.
    EXPECT_EQ (reverb->modulatedAllpasses[0].delay, 960.0f);
    EXPECT_EQ (reverb->modulatedAllpasses[1].delay, 1440.0f);
    for (const auto& allpass : reverb->modulatedAllpasses)
    {
        // The depth, in samples, is the same on both sides; only the LFO rates differ.
        EXPECT_FLOAT_EQ (allpass.lfo.depth, 25.92f);
        EXPECT_EQ (allpass.gain, 0.8f);
    }
    EXPECT_FLOAT_EQ (reverb->modulatedAllpasses[0].lfo.frequency, 1.2f);
    EXPECT_FLOAT_EQ (reverb->modulatedAllpasses[1].lfo.frequency, 0.8f);

    for (size_t c = 0; c < 2; ++c)
    {
        // At 48 kHz the filters run four times oversampled, at 192 kHz. 2 sin(pi·2860/192000) ≈
        // 0.09356 and 2 sin(pi·9300/192000) ≈ 0.30317.
        EXPECT_NEAR (reverb->inputLowPass[c].f, 0.0935591f, 1.0e-7f);
        EXPECT_NEAR (reverb->dampingLowPass[c].f, 0.3031686f, 1.0e-7f);
        EXPECT_EQ (reverb->inputLowPass[c].oversampledRate, 192000.0f);
    }
}

// One tail tap to check: its element, its tap index, and the count measureTap must return for it.
struct TapCase
{
    const char* name;
    int element; // 0..3 tank line, 4 left tank all-pass, 5 right tank all-pass
    int tap;
    int samples;
};

void PrintTo (const TapCase& c, std::ostream* os) { *os << c.name; }

class ZeReverbTailTap : public ::testing::TestWithParam<TapCase>
{
};

TEST_P (ZeReverbTailTap, DelayAt48kHz)
{
    const auto c = GetParam();
    auto reverb = makeReverb();
    // Elements 0 to 3 pick a tank line and 4 or 5 a tank all-pass, both reached through their
    // ZeReverbTapBuffer base.
    ZeReverbTapBuffer& element = c.element < 4 ? static_cast<ZeReverbTapBuffer&> (reverb->tankLines[(size_t) c.element])
                                               : static_cast<ZeReverbTapBuffer&> (reverb->tankAllpasses[(size_t) c.element - 4]);
    // The tail mix reads its taps after the advance, so they are measured that way.
    EXPECT_EQ (measureTap (element, c.tap, true), c.samples) << c.name;
}

// L1[1]: 0.036 s is 1727.9999 samples in single precision, so the tap sits one sample further
// back than the offset's round value would put it.
INSTANTIATE_TEST_SUITE_P (Taps, ZeReverbTailTap,
                          ::testing::Values (TapCase { "L2[1]", 2, 1, 6292 }, TapCase { "L2[2]", 2, 2, 1967 },
                                             TapCase { "A_right[1]", 5, 1, 2783 }, TapCase { "L3[1]", 3, 1, 2063 },
                                             TapCase { "L0[1]", 0, 1, 3983 }, TapCase { "A_left[1]", 4, 1, 2591 },
                                             TapCase { "L1[1]", 1, 1, 4032 }, TapCase { "L0[3]", 0, 3, 1391 },
                                             TapCase { "L0[2]", 0, 2, 6671 }, TapCase { "A_left[2]", 4, 2, 911 },
                                             TapCase { "L1[2]", 1, 2, 1487 }, TapCase { "L2[3]", 2, 3, 6719 },
                                             TapCase { "A_right[2]", 5, 2, 3743 }, TapCase { "L3[2]", 3, 2, 5083 }));

TEST (ZeReverb, EarlyReflectionTapsAt48kHz)
{
    auto reverb = makeReverb();
    auto& left = reverb->earlyLines[0];
    auto& right = reverb->earlyLines[1];

    // Taps 0 and 7 both show at 4272 samples, the left line's full length.
    EXPECT_EQ (measureTap (left, 0, false), 4272);
    EXPECT_EQ (measureTap (left, 7, false), 4272);
    EXPECT_EQ (measureTap (left, 2, false), 3221);
    EXPECT_EQ (measureTap (left, 3, false), 2573);
    // Tap 4 is the only left tap read after the advance, as in the reference.
    EXPECT_EQ (measureTap (left, 4, true), 2404);
    EXPECT_EQ (measureTap (left, 5, false), 2285);
    EXPECT_EQ (measureTap (left, 6, false), 951);

    // Taps 0 and 7 show at the right line's length, 3312. Tap 1 is never read by the right mix; -1
    // only fills its place and is skipped.
    const int rightTaps[] = { 3312, -1, 2784, 2439, 2405, 2290, 1244, 3312 };
    for (int k = 0; k < 8; ++k)
        if (k != 1)
            EXPECT_EQ (measureTap (right, k, false), rightTaps[k]) << k;
}

TEST (ZeReverb, ImpulseStartsWithTheDirectTermThenTheFirstReflections)
{
    constexpr float level = 1.0f;
    auto reverb = makeReverb (48000.0f, level);
    const float wet = reverb->wet;
    const float gain = reverb->outputGain;

    // Different amplitudes on the two sides show how each side's reflections mix them.
    const float aL = 1.0f, aR = 0.25f;
    // 3000 samples reach past both first reflections, at 951 and 1244 samples.
    const int n = 3000;
    const auto out = run (*reverb, testsignals::impulse (n, aL), testsignals::impulse (n, aR));

    // The same input filters on their own give the filtered inputs uL, uR.
    ZeReverbStateVariableFilter filterL, filterR;
    // The same 2860 Hz design as the reverb's input low-passes, fed the same impulses.
    filterL.prepare (48000.0f, 2860.0f);
    filterR.prepare (48000.0f, 2860.0f);
    std::vector<float> uL ((size_t) n), uR ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        uL[(size_t) i] = filterL.process (i == 0 ? aL : 0.0f);
        uR[(size_t) i] = filterR.process (i == 0 ? aR : 0.0f);
    }

    // The output expected before any reflection. It is the weighted direct term at 0.52, plus the
    // dry impulse at sample 0, all times the output gain.
    const auto direct = [&] (int i, bool isLeft)
    {
        const float own = isLeft ? uL[(size_t) i] : uR[(size_t) i];
        const float other = isLeft ? uR[(size_t) i] : uL[(size_t) i];
        const float dry = i == 0 ? (isLeft ? aL : aR) : 0.0f;
        return (wet * 0.52f * (0.5f * (0.4f * own + 0.2f * other)) + dry) * gain;
    };

    EXPECT_FLOAT_EQ (out.left[0], direct (0, true));
    EXPECT_FLOAT_EQ (out.right[0], direct (0, false));

    // Nothing but the direct term until the first reflection: 951 samples on the left, 1244 on
    // the right; then the shortest tap adds 0.1 x what that side's line was fed.
    for (int i = 1; i < 951; ++i)
        ASSERT_NEAR (out.left[(size_t) i], direct (i, true), 1.0e-7f) << i;
    // The right side stays direct-only for longer, because its shortest tap is at 1244 samples.
    for (int i = 1; i < 1244; ++i)
        ASSERT_NEAR (out.right[(size_t) i], direct (i, false), 1.0e-7f) << i;

    // The shortest tap carries 0.1 times what its line was fed at sample 0: 0.5 uL + 0.3 uR on the
    // left, mirrored on the right.
    const float firstLeft = wet * 0.52f * 0.1f * (0.5f * uL[0] + 0.3f * uR[0]) * gain;
    const float firstRight = wet * 0.52f * 0.1f * (0.3f * uL[0] + 0.5f * uR[0]) * gain;
    // The tolerance is relative to the expected value, plus a tiny absolute term.
    EXPECT_NEAR (out.left[951] - direct (951, true), firstLeft, 1.0e-6f * std::abs (firstLeft) + 1.0e-9f);
    EXPECT_NEAR (out.right[1244] - direct (1244, false), firstRight, 1.0e-6f * std::abs (firstRight) + 1.0e-9f);
    // Guards against a first reflection too small for the checks above to tell apart from the
    // direct term.
    EXPECT_GT (std::abs (firstLeft), 1.0e-4f);

    // The diffused tail follows from the tank taps.
    auto longer = makeReverb (48000.0f, level);
    const auto tail = run (*longer, testsignals::impulse (48000, aL), testsignals::impulse (48000, aR));
    // RMS over half a second starting at 8000 samples.
    EXPECT_GT (testsignals::rms (tail.left.data() + 8000, 24000), 1.0e-4);
    EXPECT_GT (testsignals::rms (tail.right.data() + 8000, 24000), 1.0e-4);
}

TEST (ZeReverb, LevelZeroIsBitIdentical)
{
    auto reverb = makeReverb (48000.0f, 0.6f);
    const auto warm = testsignals::noise (24000, 0.5f);
    // Fills the tank first, so any leak from the wet path would show.
    run (*reverb, warm, warm); // the tank is full

    // Level zero must give exactly zero wet and unity gain, so the output is the input unchanged
    // even though the tank still rings.
    reverb->setLevel (0.0f);
    EXPECT_EQ (reverb->wet, 0.0f);
    EXPECT_EQ (reverb->outputGain, 1.0f);
    const auto inL = testsignals::noise (24000, 0.5f, 3u);
    const auto inR = testsignals::noise (24000, 0.5f, 4u);
    const auto out = run (*reverb, inL, inR);
    // Compared bit for bit.
    EXPECT_EQ (std::memcmp (out.left.data(), inL.data(), inL.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (out.right.data(), inR.data(), inR.size() * sizeof (float)), 0);
}

// A level, the wet value it must produce, and the output gain it must produce in dB.
struct ReverbGainCase
{
    float level;
    float wet;
    double decibels;
};

void PrintTo (const ReverbGainCase& c, std::ostream* os) { *os << "level " << c.level; }

class ZeReverbGain : public ::testing::TestWithParam<ReverbGainCase>
{
};

TEST_P (ZeReverbGain, OutputGainFallsAsTheLevelRises)
{
    const auto c = GetParam();
    auto reverb = makeReverb (48000.0f, c.level);
    // In these cases wet is 0.7 times the level.
    EXPECT_FLOAT_EQ (reverb->wet, c.wet);

    // Muted input and an empty tank: what comes out is the dry signal times the output gain.
    const auto in = testsignals::sine (440.0, 48000.0, 4800, 0.5f);
    // Running muted from an empty tank leaves only the dry signal, so the RMS ratio is the output
    // gain. It falls by 2.65 dB per unit of wet: 0.7 gives -1.855 dB.
    const auto out = run (*reverb, in, in, true);
    const double measured = 20.0 * std::log10 (testsignals::rms (out.left.data(), 4800) / testsignals::rms (in.data(), 4800));
    EXPECT_NEAR (measured, c.decibels, 0.001);
    // Both sides get the same input and no wet signal, so they must match.
    EXPECT_EQ (out.left, out.right);
}

INSTANTIATE_TEST_SUITE_P (Law, ZeReverbGain,
                          ::testing::Values (ReverbGainCase { 0.0f, 0.0f, 0.0 }, ReverbGainCase { 0.25f, 0.175f, -0.46375 },
                                             ReverbGainCase { 0.5f, 0.35f, -0.9275 }, ReverbGainCase { 1.0f, 0.7f, -1.855 }));

TEST (ZeReverb, PrepareAtTheSameIntegerRateChangesNothing)
{
    auto a = makeReverb (48000.0f, 0.8f);
    auto b = makeReverb (48000.0f, 0.8f);
    const auto first = testsignals::noise (10000, 0.5f);
    const auto second = testsignals::noise (30000, 0.5f, 9u);

    // Two identical reverbs fed identically give identical output.
    const auto a1 = run (*a, first, first);
    const auto b1 = run (*b, first, first);
    EXPECT_EQ (a1.left, b1.left);

    // A new block size (or a rate that differs only in its fraction) prepares again.
    b->prepare (48000.9f);
    // Preparing at 48000.9 and then at 48000 must leave b exactly where a is: the same rate, tank
    // and diffuser positions, and LFO phase.
    b->prepare (48000.0f);
    EXPECT_EQ (b->sampleRate, 48000.0f);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (b->tankLines[k].positions, a->tankLines[k].positions) << k;
        EXPECT_EQ (b->diffusers[k].positions, a->diffusers[k].positions) << k;
    }
    EXPECT_EQ (b->modulatedAllpasses[0].lfo.phase, a->modulatedAllpasses[0].lfo.phase);

    // Both must also stay identical from here on.
    const auto a2 = run (*a, second, second);
    const auto b2 = run (*b, second, second);
    EXPECT_EQ (a2.left, b2.left);
    EXPECT_EQ (a2.right, b2.right);
}

TEST (ZeReverb, TankIsFedTheMonoSum)
{
    // Input on one side only still rings on both sides of the tail.
    auto reverb = makeReverb (48000.0f, 1.0f);
    // Noise on the left only, silence on the right.
    const auto out = run (*reverb, testsignals::noise (4800, 0.5f), std::vector<float> (4800, 0.0f));
    // Then a second of silence, so only the tail sounds.
    auto tail = run (*reverb, std::vector<float> (48000, 0.0f), std::vector<float> (48000, 0.0f));
    // The right tail must reach at least a tenth of the left tail's RMS.
    EXPECT_GT (testsignals::rms (tail.right.data(), 48000), 0.1 * testsignals::rms (tail.left.data(), 48000));
    (void) out;
}

TEST (ZeReverb, ResetAfterANaNSoundsLikeANewReverb)
{
    auto used = makeReverb (48000.0f, 0.7f);
    auto in = testsignals::noise (20000, 0.5f);
    // A single NaN in the input.
    in[5000] = std::nanf ("");
    const auto poisoned = run (*used, in, in);
    // The NaN is still present at the end of the run, either channel.
    EXPECT_TRUE (std::isnan (poisoned.left.back()) || std::isnan (poisoned.right.back()));

    // The cross-feed would carry the NaN around the tank for good; the reset clears it too.
    used->reset();
    // Both cross-feed values are zero after the reset.
    EXPECT_EQ (used->crossFeedLeft, 0.0f);
    EXPECT_EQ (used->crossFeedRight, 0.0f);

    auto fresh = makeReverb (48000.0f, 0.7f);
    const auto signal = testsignals::noise (60000, 0.5f, 5u);
    const auto a = run (*used, signal, signal);
    const auto b = run (*fresh, signal, signal);
    // After the reset the used reverb must give exactly what a new one gives, so no state survives
    // the reset.
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_TRUE (allFinite (a));
}

TEST (ZeReverb, InfinityIsClearedByTheResetToo)
{
    auto reverb = makeReverb (48000.0f, 0.7f);
    auto in = testsignals::noise (5000, 0.5f);
    // A single infinity in place of the NaN.
    in[100] = std::numeric_limits<float>::infinity();
    run (*reverb, in, in);
    reverb->reset();
    // After the reset every output sample must be finite again.
    const auto out = run (*reverb, testsignals::noise (30000, 0.5f), testsignals::noise (30000, 0.5f));
    EXPECT_TRUE (allFinite (out));
}

class ZeReverbRate : public ::testing::TestWithParam<float>
{
};

TEST_P (ZeReverbRate, EveryTapStaysInsideItsBufferAndTheTailDecays)
{
    const float sr = GetParam();
    auto reverb = makeReverb (sr, 1.0f);

    // Each element's length must lie in [0, buffer size) and every tap position in [0, max(length,
    // 1)), so a zero-length element may still hold taps at 0.
    const auto inside = [] (const ZeReverbTapBuffer& element)
    {
        if (element.length < 0 || element.length >= element.getBufferSize())
            return false;
        for (int k = 0; k < element.getTapCount(); ++k)
            if (element.positions[(size_t) k] < 0 || element.positions[(size_t) k] >= std::max (element.length, 1))
                return false;
        return true;
    };
    for (const auto& e : reverb->tankLines)
        EXPECT_TRUE (inside (e));
    for (const auto& e : reverb->earlyLines)
        EXPECT_TRUE (inside (e));
    for (const auto& e : reverb->diffusers)
        EXPECT_TRUE (inside (e));
    for (const auto& e : reverb->tankAllpasses)
        EXPECT_TRUE (inside (e));
    // The modulated all-passes' base delay must fit within the line's maximum delay.
    for (const auto& e : reverb->modulatedAllpasses)
        EXPECT_LE (e.delay, (float) e.line.maxDelay);

    // One second in samples at this rate. Half a second of noise is padded with silence to three
    // seconds.
    const int second = (int) sr;
    auto in = testsignals::noise (second / 2, 0.5f);
    in.resize ((size_t) second * 3, 0.0f);
    const auto out = run (*reverb, in, in);
    ASSERT_TRUE (allFinite (out));
    // The peak stays under 2 for input noise of amplitude 0.5.
    EXPECT_LT (testsignals::peak (out.left.data(), (int) out.left.size()), 2.0f);

    // The half second right after the noise must have an RMS above 1e-3. The half second starting
    // at 2.5 s must fall below a tenth of that.
    const double justAfter = testsignals::rms (out.left.data() + second / 2, second / 2);
    const double late = testsignals::rms (out.left.data() + second * 5 / 2, second / 2);
    EXPECT_GT (justAfter, 1.0e-3);
    EXPECT_LT (late, 0.1 * justAfter);
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeReverbRate, ::testing::Values (8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f,
                                                                    88200.0f, 96000.0f, 192000.0f, 384000.0f));
