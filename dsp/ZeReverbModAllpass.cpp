#include "dsp/ZeReverbModAllpass.h"

ZeReverbModAllpass::ZeReverbModAllpass() = default;

void ZeReverbModAllpass::prepare (float newSampleRate, float rateHz, float delaySamples, float depthSamples, float newGain) noexcept
{
    sampleRate = newSampleRate;
    line.sampleRate = newSampleRate;
    lfo.sampleRate = newSampleRate;
    lfo.setFrequency (rateHz);
    lfo.depth = depthSamples;
    delay = delaySamples;
    gain = newGain;
}

void ZeReverbModAllpass::clear() noexcept
{
    line.clear();
    lfo.phase = 0.0f;
}
