#include "dsp/ZeChorus.h"

#include "dsp/ZeFilterDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float lowPassFrequency = 4500.0f;

// The voices sweep by this share of their base delays at full depth.
constexpr float depthPerBaseDelay = 0.15f;

// The chorus runs in stretches of at most this many samples: the input low-pass, the sweeps and
// the voices' reads each over a whole stretch, on the stack.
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
    // Below half the sample rate: 4500 Hz lies above it at 8 kHz, where the section would turn
    // unstable. Every rate from 9.92 kHz up keeps 4500 Hz.
    inputLowPass.setLowPass (clampDesignFrequency (lowPassFrequency, newSampleRate), butterworthQ, 2);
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

int ZeChorus::readAhead() const noexcept
{
    // The shortest delay any voice can reach, less a sample for rounding; a NaN gives 1.
    int ahead = filterStretch;
    for (size_t k = 0; k < voiceLfos.size(); ++k)
    {
        const float shortest = baseDelaySamples[k] - std::abs (voiceLfos[k].depth) - 1.0f;
        ahead = shortest >= 1.0f ? std::min (ahead, static_cast<int> (std::min (shortest, (float) filterStretch))) : 1;
    }
    return ahead;
}

template <bool stereo>
void ZeChorus::process (float* left, float* right, int count) noexcept
{
    float filtered[filterStretch];
    float voices[numVoices][filterStretch];
    const float k = stereoCrossGain;
    const int ahead = readAhead();

    for (int start = 0; start < count; start += ahead)
    {
        // Each voice reads what was written before this stretch began, so its reads for the
        // whole stretch can be made before the stretch is written.
        const int n = std::min (ahead, count - start);
        float* const in = left + start;
        std::copy (in, in + n, filtered);
        inputLowPass.process (filtered, n);

        ZeLfo* const lfos[numVoices] = { &voiceLfos[0], &voiceLfos[1], &voiceLfos[2] };
        float* const delays[numVoices] = { voices[0], voices[1], voices[2] };
        ZeLfo::nextBlocks (lfos, delays, n);
        for (size_t v = 0; v < voiceLfos.size(); ++v)
        {
            float* const d = delays[v];
            for (int i = 0; i < n; ++i)
                d[i] += baseDelaySamples[v];
            if (v + 1 == voiceLfos.size())
                line.noteRead (d[n - 1]);
            line.readRun (d, d, n);
        }
        line.stepReadBy (n);
        line.writeRun (filtered, n);

        const float* const v1 = voices[0];
        const float* const v2 = voices[1];
        const float* const v3 = voices[2];
        for (int i = 0; i < n; ++i)
        {
            const float dry = dryGain * in[i];
            if constexpr (stereo)
            {
                in[i] = ((v1[i] + v2[i] + k * v3[i]) * wetGain + dry) * outputGain;
                right[start + i] = ((k * v1[i] + v2[i] + v3[i]) * wetGain + dry) * outputGain;
            }
            else
            {
                in[i] = ((v1[i] + v2[i] + v3[i]) * wetGain + dry) * outputGain;
            }
        }
    }
}
