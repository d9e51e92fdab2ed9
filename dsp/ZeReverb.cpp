#include "dsp/ZeReverb.h"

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

void ZeReverb::process (float* left, float* right, int count, bool spillingOver) noexcept
{
    const float inputGain = spillingOver ? 0.0f : 1.0f;
    auto& earlyLeft = earlyLines[0];
    auto& earlyRight = earlyLines[1];

    // Working values live for one sample only; the cross-feed is the one state carried over.
    for (int i = 0; i < count; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];

        const float uL = inputLowPass[0].process (inputGain * xL);
        const float uR = inputLowPass[1].process (inputGain * xR);

        // Left early reflections: tap 4 is read after the advance, tap 1 not at all.
        const float l7 = earlyLeft.read (7), l6 = earlyLeft.read (6), l5 = earlyLeft.read (5);
        const float l3 = earlyLeft.read (3), l2 = earlyLeft.read (2), l0 = earlyLeft.read (0);
        earlyLeft.write (0.5f * uL + 0.3f * uR);
        earlyLeft.advance();
        const float l4 = earlyLeft.read (4);
        const float erL = l0 + 0.6f * l2 + 0.4f * l3 + 0.3f * l4 + 0.3f * l5 + 0.1f * l6 + 0.1f * l7
                          + 0.5f * (0.4f * uL + 0.2f * uR);

        // Right early reflections: every tap before the advance.
        const float r7 = earlyRight.read (7), r6 = earlyRight.read (6), r5 = earlyRight.read (5);
        const float r4 = earlyRight.read (4), r3 = earlyRight.read (3), r2 = earlyRight.read (2);
        const float r0 = earlyRight.read (0);
        earlyRight.write (0.3f * uL + 0.5f * uR);
        earlyRight.advance();
        const float erR = r0 + 0.6f * r2 + 0.4f * r3 + 0.3f * r4 + 0.3f * r5 + 0.1f * r6 + 0.1f * r7
                          + 0.5f * (0.4f * uR + 0.2f * uL);

        float m = 0.5f * (uL + uR);
        for (auto& diffuser : diffusers)
            m = diffuser.process (m);

        float sideL = modulatedAllpasses[0].process (m + crossFeedLeft);
        sideL = tankLines[0].process (sideL);
        sideL = dampingLowPass[0].process (sideL);
        sideL = tankAllpasses[0].process (sideL);
        const float out1 = tankLines[1].process (sideL);

        float sideR = modulatedAllpasses[1].process (m + crossFeedRight);
        sideR = tankLines[2].process (sideR);
        sideR = dampingLowPass[1].process (sideR);
        sideR = tankAllpasses[1].process (sideR);
        const float out3 = tankLines[3].process (sideR);

        crossFeedRight = crossFeedGain * out1;
        crossFeedLeft = crossFeedGain * out3;

        const auto& L0 = tankLines[0];
        const auto& L1 = tankLines[1];
        const auto& L2 = tankLines[2];
        const auto& L3 = tankLines[3];
        const auto& AL = tankAllpasses[0];
        const auto& AR = tankAllpasses[1];

        const float tailL = 0.6f * (L2.read (1) + L2.read (2) - AR.read (1) + L3.read (1) - L0.read (1) - AL.read (1) - L1.read (1));
        const float tailR = 0.6f * (L0.read (3) + L0.read (2) - AL.read (2) + L1.read (2) - L2.read (3) - AR.read (2) - L3.read (2));

        const float mixL = 0.52f * erL + 0.48f * tailL;
        const float mixR = 0.48f * tailR + 0.52f * erR;

        // The dry samples are the unmuted inputs.
        left[i] = (wet * mixL + xL) * outputGain;
        right[i] = (wet * mixR + xR) * outputGain;
    }
}
