#include "dsp/ZeChorus.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float lowPassFrequency = 4500.0f;

// The voices sweep by this share of their base delays at full depth.
constexpr float depthPerBaseDelay = 0.15f;

// The input low-pass depends on the input alone, so it runs a stretch ahead into a scratch
// buffer; the line still receives each filtered sample after that sample's three reads.
constexpr int filterStretch = 256;
} // namespace

ZeChorus::ZeChorus()
{
    prepare (48000.0);
}

void ZeChorus::prepare (double newSampleRate) noexcept
{
    sampleRate = static_cast<float> (newSampleRate);
    radiansPerHz = 6.2831853071795864769f / sampleRate;

    for (size_t k = 0; k < voiceLfos.size(); ++k)
    {
        voiceLfos[k].setSampleRate (sampleRate);
        baseDelaySamples[k] = baseDelaysMs[k] * sampleRate * 0.001f;
    }

    line.sampleRate = sampleRate;

    inputLowPass.radiansPerHz = radiansPerHz;
    inputLowPass.setLowPass (lowPassFrequency, butterworthQ, 2);
}

void ZeChorus::reset() noexcept
{
    for (auto& lfo : voiceLfos)
        lfo.phase = 0.0f;
    line.clear();
    inputLowPass.clear();
}

void ZeChorus::setLevel (float x) noexcept
{
    dryGain = x >= 0.2f ? std::pow (10.0f, -5.0f * x / 20.0f) : 1.0f;
    outputGain = x >= 0.3f ? std::pow (10.0f, (0.5f - 4.0f * x) / 20.0f) : 1.0f;
    wetGain = 0.1f + 0.9f * x;
}

void ZeChorus::setRate (float r) noexcept
{
    // All three come from one doubled rate, so the third is 2r x 1.5 rather than 3r (the two can
    // differ in the last bit).
    const float twice = 2.0f * r;
    const float multiples[numVoices] = { 0.5f, 1.0f, 1.5f };
    for (size_t k = 0; k < voiceLfos.size(); ++k)
        voiceLfos[k].setFrequency (twice * multiples[k]);
}

void ZeChorus::setDepth (float d) noexcept
{
    for (size_t k = 0; k < voiceLfos.size(); ++k)
        voiceLfos[k].depth = depthPerBaseDelay * d * baseDelaySamples[k];
}

void ZeChorus::processMono (float* samples, int count) noexcept
{
    process<false> (samples, nullptr, count);
}

void ZeChorus::processStereo (float* left, float* right, int count) noexcept
{
    process<true> (left, right, count);
}

template <bool stereo>
void ZeChorus::process (float* left, float* right, int count) noexcept
{
    float filtered[filterStretch];
    const float k = stereoCrossGain;

    for (int start = 0; start < count; start += filterStretch)
    {
        const int n = std::min (filterStretch, count - start);
        float* const in = left + start;
        std::copy (in, in + n, filtered);
        inputLowPass.process (filtered, n);

        for (int i = 0; i < n; ++i)
        {
            const float v1 = line.read (voiceLfos[0].next() + baseDelaySamples[0]);
            const float v2 = line.read (voiceLfos[1].next() + baseDelaySamples[1]);
            const float v3 = line.read (voiceLfos[2].next() + baseDelaySamples[2]);
            line.stepRead();
            line.write (filtered[i]);

            const float dry = dryGain * in[i];
            if constexpr (stereo)
            {
                in[i] = ((v1 + v2 + k * v3) * wetGain + dry) * outputGain;
                right[start + i] = ((k * v1 + v2 + v3) * wetGain + dry) * outputGain;
            }
            else
            {
                in[i] = ((v1 + v2 + v3) * wetGain + dry) * outputGain;
            }
        }
    }
}
