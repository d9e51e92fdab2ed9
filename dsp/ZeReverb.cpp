#include "dsp/ZeReverb.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

int ZeReverb::toSamples (float rate, float seconds, int maximum) noexcept
{
    const float samples = rate * seconds;
    if (! (samples > 0.0f))
        return 0;
    if (samples >= static_cast<float> (maximum))
        return maximum;
    return static_cast<int> (samples);
}

void ZeReverb::prepare (float newSampleRate) noexcept
{
    if (! (newSampleRate >= 1.0f && newSampleRate < 2147483647.0f)
        || static_cast<int> (newSampleRate) == static_cast<int> (sampleRate))
        return;

    const float sr = newSampleRate;
    sampleRate = sr;

    for (size_t c = 0; c < 2; ++c)
    {
        inputLowPass[c].prepare (sr, inputCutoffHz);
        dampingLowPass[c].prepare (sr, dampingCutoffHz);

        auto& early = earlyLines[c];
        early.sampleRate = sr;
        early.setLength (toSamples (sr, earlyLineSeconds[c], ZeReverbMultiTapLine::size - 1));
        for (int k = 0; k < ZeReverbMultiTapLine::taps; ++k)
            early.setTapOffset (k, toSamples (sr, earlyTapSeconds[c][(size_t) k], ZeReverbMultiTapLine::size));

        auto& allpass = tankAllpasses[c];
        allpass.sampleRate = sr;
        allpass.setLength (toSamples (sr, tankAllpassSeconds[c], ZeReverbTapAllpass::size - 1));
        allpass.gain = tankAllpassGain;
        for (int k = 0; k < ZeReverbTapAllpass::taps; ++k)
            allpass.setTapOffset (k, toSamples (sr, tankAllpassTapSeconds[c][(size_t) k], ZeReverbTapAllpass::size));

        modulatedAllpasses[c].prepare (sr, modulationRates[c],
                                       static_cast<float> (toSamples (sr, modulatedDelaySeconds[c], ZeReverbModAllpass::size - 1)),
                                       sr * modulationDepthSeconds[c], modulatedAllpassGain);
    }

    for (size_t k = 0; k < 4; ++k)
    {
        auto& diffuser = diffusers[k];
        diffuser.sampleRate = sr;
        diffuser.setLength (toSamples (sr, diffuserSeconds[k], ZeReverbAllpass::size - 1));
        diffuser.gain = diffuserGains[k];

        auto& line = tankLines[k];
        line.sampleRate = sr;
        line.setLength (toSamples (sr, tankLineSeconds[k], ZeReverbDelayLine::size - 1));
        for (int j = 0; j < ZeReverbDelayLine::taps; ++j)
            line.setTapOffset (j, toSamples (sr, tankLineTapSeconds[k][(size_t) j], ZeReverbDelayLine::size));
    }
}

void ZeReverb::reset() noexcept
{
    for (auto& filter : inputLowPass)
        filter.clear();
    for (auto& filter : dampingLowPass)
        filter.clear();
    for (auto& line : earlyLines)
        line.clear();
    for (auto& allpass : tankAllpasses)
        allpass.clear();
    for (auto& diffuser : diffusers)
        diffuser.clear();
    for (auto& line : tankLines)
        line.clear();
    for (auto& allpass : modulatedAllpasses)
        allpass.clear();

    crossFeedRight = 0.0f;
    crossFeedLeft = 0.0f;
}

void ZeReverb::setLevel (float x) noexcept
{
    wet = 0.7f * x;
    outputGain = std::pow (10.0f, wet * -2.65f * 0.05f);
}

int ZeReverb::longestStretch() const noexcept
{
    int limit = ZeReverbTapBuffer::maximumRun;
    const auto atMost = [&limit] (int n) { limit = std::min (limit, std::max (n, 1)); };

    // Every element reads its head (what position 0 holds before the write) for the whole
    // stretch first: it was written a cycle ago.
    const ZeReverbTapBuffer* const others[] = { &earlyLines[0], &earlyLines[1], &tankAllpasses[0], &tankAllpasses[1] };
    for (const auto* e : others)
        atMost (e->cycle());
    for (const auto& e : diffusers)
        atMost (e.cycle());
    for (const auto& e : tankLines)
        atMost (e.cycle());

    // The early-reflection taps read before the write: written cycle - offset rounds before.
    for (const auto& e : earlyLines)
        for (int k = 1; k < ZeReverbMultiTapLine::taps; ++k)
            atMost (e.cycle() - e.tapOffset (k));

    // The taps read after the advance (the tail's, and tap 4 of the left early line) hold what
    // was written cycle - offset - 1 rounds before. Read before the stretch's writes while that
    // lag is at least the stretch, else after them; the latter works while no slot they read is
    // written later in the stretch, which a tap at offset o reaches o + 1 rounds after its read.
    const auto afterAdvance = [&atMost] (const ZeReverbTapBuffer& e, int tap) {
        atMost (std::max (e.cycle() - e.tapOffset (tap) - 1, e.tapOffset (tap) + 1));
    };
    afterAdvance (earlyLines[0], 4);
    for (const auto& e : tankLines)
        for (int k = 1; k < ZeReverbDelayLine::taps; ++k)
            afterAdvance (e, k);
    for (const auto& e : tankAllpasses)
        for (int k = 1; k < ZeReverbTapAllpass::taps; ++k)
            afterAdvance (e, k);

    for (const auto& e : modulatedAllpasses)
        atMost (e.readAhead());
    return limit;
}

void ZeReverb::process (float* left, float* right, int count, bool spillingOver) noexcept
{
    const float inputGain = spillingOver ? 0.0f : 1.0f;
    const int stretch = longestStretch();
    for (int start = 0; start < count; start += stretch)
        processStretch (left + start, right + start, std::min (stretch, count - start), inputGain);
}

namespace
{
// Whether a tap read after its round's advance can be read for the whole stretch before the
// stretch's writes: what it reads was written cycle - offset - 1 rounds before.
bool readsBeforeWrites (const ZeReverbTapBuffer& element, int tap, int count) noexcept
{
    return element.cycle() - element.tapOffset (tap) - 1 >= count;
}

// The four state-variable low-passes of the reverb, lanes 0 to 3: input left, input right, tank
// damping left, tank damping right; the same operations per lane as
// ZeReverbStateVariableFilter::process.
struct ReverbLowPasses
{
    explicit ReverbLowPasses (const std::array<ZeReverbStateVariableFilter*, 4>& f) noexcept
        : filters (f)
    {
        const auto lanes = [&f] (float ZeReverbStateVariableFilter::*field) {
            return _mm_setr_ps (f[0]->*field, f[1]->*field, f[2]->*field, f[3]->*field);
        };
        a11 = lanes (&ZeReverbStateVariableFilter::a11);
        a12 = lanes (&ZeReverbStateVariableFilter::a12);
        a21 = lanes (&ZeReverbStateVariableFilter::a21);
        a22 = lanes (&ZeReverbStateVariableFilter::a22);
        b1 = lanes (&ZeReverbStateVariableFilter::b1);
        b2 = lanes (&ZeReverbStateVariableFilter::b2);
        e1 = lanes (&ZeReverbStateVariableFilter::e1);
        e2 = lanes (&ZeReverbStateVariableFilter::e2);
        low = lanes (&ZeReverbStateVariableFilter::low);
        band = lanes (&ZeReverbStateVariableFilter::band);
    }

    ~ReverbLowPasses()
    {
        alignas (16) float l[4], b[4];
        _mm_store_ps (l, low);
        _mm_store_ps (b, band);
        for (size_t k = 0; k < 4; ++k)
        {
            filters[k]->low = l[k];
            filters[k]->band = b[k];
        }
    }

    __m128 step (__m128 x) noexcept
    {
        const __m128 newLow = _mm_add_ps (_mm_add_ps (_mm_mul_ps (a11, low), _mm_mul_ps (a12, band)),
                                          _mm_add_ps (_mm_mul_ps (b1, x), e1));
        const __m128 newBand = _mm_add_ps (_mm_add_ps (_mm_mul_ps (a21, low), _mm_mul_ps (a22, band)),
                                           _mm_add_ps (_mm_mul_ps (b2, x), e2));
        low = newLow;
        band = newBand;
        return low;
    }

    // In place over four runs, four samples at a time turned into lanes and back.
    void process (float* const (&runs)[4], int count) noexcept
    {
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            __m128 s0 = _mm_loadu_ps (runs[0] + i), s1 = _mm_loadu_ps (runs[1] + i);
            __m128 s2 = _mm_loadu_ps (runs[2] + i), s3 = _mm_loadu_ps (runs[3] + i);
            _MM_TRANSPOSE4_PS (s0, s1, s2, s3);
            s0 = step (s0);
            s1 = step (s1);
            s2 = step (s2);
            s3 = step (s3);
            _MM_TRANSPOSE4_PS (s0, s1, s2, s3);
            _mm_storeu_ps (runs[0] + i, s0);
            _mm_storeu_ps (runs[1] + i, s1);
            _mm_storeu_ps (runs[2] + i, s2);
            _mm_storeu_ps (runs[3] + i, s3);
        }
        for (; i < count; ++i)
        {
            alignas (16) float y[4];
            _mm_store_ps (y, step (_mm_setr_ps (runs[0][i], runs[1][i], runs[2][i], runs[3][i])));
            for (size_t k = 0; k < 4; ++k)
                runs[k][i] = y[k];
        }
    }

    std::array<ZeReverbStateVariableFilter*, 4> filters;
    __m128 a11, a12, a21, a22, b1, b2, e1, e2, low, band;
};
} // namespace

void ZeReverb::processStretch (float* left, float* right, int n, float inputGain) noexcept
{
    constexpr int maxRun = ZeReverbTapBuffer::maximumRun;
    float uL[maxRun], uR[maxRun], dampedL[maxRun], dampedR[maxRun];
    float erL[maxRun], erR[maxRun], m[maxRun], sideL[maxRun], sideR[maxRun];
    float out1[maxRun], out3[maxRun], tailL[maxRun], tailR[maxRun];
    float taps[8][maxRun];
    float tailTapRuns[14][maxRun];
    float* tailTaps[14];
    for (size_t k = 0; k < 14; ++k)
        tailTaps[k] = tailTapRuns[k];

    // The low-passes: the inputs, and the tank lines' heads (tank lines 0 and 2 give out what
    // the damping filters take in; it was written a cycle ago).
    for (int i = 0; i < n; ++i)
    {
        uL[i] = inputGain * left[i];
        uR[i] = inputGain * right[i];
    }
    tankLines[0].readRun (0, 0, n, dampedL);
    tankLines[2].readRun (0, 0, n, dampedR);
    {
        ReverbLowPasses lowPasses ({ &inputLowPass[0], &inputLowPass[1], &dampingLowPass[0], &dampingLowPass[1] });
        float* const runs[4] = { uL, uR, dampedL, dampedR };
        lowPasses.process (runs, n);
    }

    // Left early reflections: taps 0, 2, 3, 5, 6 and 7 before the write, tap 4 after the advance,
    // tap 1 not at all.
    auto& earlyLeft = earlyLines[0];
    for (int k : { 0, 2, 3, 5, 6, 7 })
        earlyLeft.readRun (k, 0, n, taps[k]);
    const bool tap4First = readsBeforeWrites (earlyLeft, 4, n);
    if (tap4First)
        earlyLeft.readRun (4, 1, n, taps[4]);
    for (int i = 0; i < n; ++i)
        m[i] = 0.5f * uL[i] + 0.3f * uR[i];
    earlyLeft.writeRun (m, n);
    if (! tap4First)
        earlyLeft.readRun (4, 1, n, taps[4]);
    earlyLeft.advanceBy (n);
    for (int i = 0; i < n; ++i)
        erL[i] = taps[0][i] + 0.6f * taps[2][i] + 0.4f * taps[3][i] + 0.3f * taps[4][i] + 0.3f * taps[5][i]
                 + 0.1f * taps[6][i] + 0.1f * taps[7][i] + 0.5f * (0.4f * uL[i] + 0.2f * uR[i]);

    // Right early reflections: every tap before the write.
    auto& earlyRight = earlyLines[1];
    for (int k : { 0, 2, 3, 4, 5, 6, 7 })
        earlyRight.readRun (k, 0, n, taps[k]);
    for (int i = 0; i < n; ++i)
        m[i] = 0.3f * uL[i] + 0.5f * uR[i];
    earlyRight.writeRun (m, n);
    earlyRight.advanceBy (n);
    for (int i = 0; i < n; ++i)
        erR[i] = taps[0][i] + 0.6f * taps[2][i] + 0.4f * taps[3][i] + 0.3f * taps[4][i] + 0.3f * taps[5][i]
                 + 0.1f * taps[6][i] + 0.1f * taps[7][i] + 0.5f * (0.4f * uR[i] + 0.2f * uL[i]);

    // The mono sum through the four diffusers.
    for (int i = 0; i < n; ++i)
        m[i] = 0.5f * (uL[i] + uR[i]);
    for (auto& diffuser : diffusers)
    {
        diffuser.processRun (m, n);
        diffuser.advanceBy (n);
    }

    // The tank. Each side is fed the other side's last output times the cross-feed gain: the
    // outputs are the heads of tank lines 1 and 3, written a cycle ago, so they are known for the
    // whole stretch before either side runs.
    tankLines[1].readRun (0, 0, n, out1);
    tankLines[3].readRun (0, 0, n, out3);

    // The tail's taps, as after each round's advance (see longestStretch): most before the writes
    // below, the rest after them.
    const auto& L0 = tankLines[0];
    const auto& L1 = tankLines[1];
    const auto& L2 = tankLines[2];
    const auto& L3 = tankLines[3];
    const auto& AL = tankAllpasses[0];
    const auto& AR = tankAllpasses[1];
    struct TailTap
    {
        const ZeReverbTapBuffer& element;
        int tap;
        float* out;
    };
    const TailTap tail[14] = {
        { L2, 1, tailTaps[0] }, { L2, 2, tailTaps[1] }, { AR, 1, tailTaps[2] }, { L3, 1, tailTaps[3] },
        { L0, 1, tailTaps[4] }, { AL, 1, tailTaps[5] }, { L1, 1, tailTaps[6] },
        { L0, 3, tailTaps[7] }, { L0, 2, tailTaps[8] }, { AL, 2, tailTaps[9] }, { L1, 2, tailTaps[10] },
        { L2, 3, tailTaps[11] }, { AR, 2, tailTaps[12] }, { L3, 2, tailTaps[13] },
    };
    bool first[14];
    for (size_t k = 0; k < 14; ++k)
    {
        first[k] = readsBeforeWrites (tail[k].element, tail[k].tap, n);
        if (first[k])
            tail[k].element.readRun (tail[k].tap, 1, n, tail[k].out);
    }
    for (int i = 0; i < n; ++i)
    {
        sideL[i] = m[i] + (i == 0 ? crossFeedLeft : crossFeedGain * out3[i - 1]);
        sideR[i] = m[i] + (i == 0 ? crossFeedRight : crossFeedGain * out1[i - 1]);
    }
    crossFeedRight = crossFeedGain * out1[n - 1];
    crossFeedLeft = crossFeedGain * out3[n - 1];

    // Left side: modulated all-pass, tank line 0 (whose output, the head read above, went through
    // the damping low-pass), tank all-pass, tank line 1 (whose output is out1).
    modulatedAllpasses[0].processRun (sideL, n);
    tankLines[0].writeRun (sideL, n);
    tankAllpasses[0].processRun (dampedL, n);
    tankLines[1].writeRun (dampedL, n);

    modulatedAllpasses[1].processRun (sideR, n);
    tankLines[2].writeRun (sideR, n);
    tankAllpasses[1].processRun (dampedR, n);
    tankLines[3].writeRun (dampedR, n);

    for (size_t k = 0; k < 14; ++k)
        if (! first[k])
            tail[k].element.readRun (tail[k].tap, 1, n, tail[k].out);

    const float* const* t = tailTaps;
    for (int i = 0; i < n; ++i)
    {
        tailL[i] = 0.6f * (t[0][i] + t[1][i] - t[2][i] + t[3][i] - t[4][i] - t[5][i] - t[6][i]);
        tailR[i] = 0.6f * (t[7][i] + t[8][i] - t[9][i] + t[10][i] - t[11][i] - t[12][i] - t[13][i]);
    }

    for (auto& line : tankLines)
        line.advanceBy (n);
    for (auto& allpass : tankAllpasses)
        allpass.advanceBy (n);

    // The dry samples are the unmuted inputs.
    for (int i = 0; i < n; ++i)
    {
        const float mixL = 0.52f * erL[i] + 0.48f * tailL[i];
        const float mixR = 0.48f * tailR[i] + 0.52f * erR[i];
        left[i] = (wet * mixL + left[i]) * outputGain;
        right[i] = (wet * mixR + right[i]) * outputGain;
    }
}
