/*
 * Runs a modulated all-pass over a run. The LFO supplies per-sample offsets around the centre
 * delay, and every read of the run comes before its single write. The line's reads and writes are
 * stepped separately, so the read position and the write position must be moved together run by
 * run.
 */
#include "dsp/ZeReverbModAllpass.h"

#include <algorithm>
#include <cmath>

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

int ZeReverbModAllpass::readAhead() const noexcept
{
    // Example at 48 kHz for the left side: 960 - 25.92 - 1 = 933.08 samples, capped to 128.
    const float shortest = delay - std::abs (lfo.depth) - 1.0f;
    return shortest >= 1.0f ? static_cast<int> (std::min (shortest, static_cast<float> (maximumRun))) : 1;
}

void ZeReverbModAllpass::processRun (float* samples, int count) noexcept
{
    if (count <= 0)
        return;

    float delays[maximumRun], read[maximumRun];
    lfo.nextBlock (delays, count);
    for (int i = 0; i < count; ++i)
        delays[i] = delay + delays[i];
    line.readRun (delays, read, count);
    line.noteRead (delays[count - 1]);
    line.stepReadBy (count);

    // Each sample becomes w (input plus gain times the read), and is written before it is turned
    // into the output.
    for (int i = 0; i < count; ++i)
        samples[i] = samples[i] + gain * read[i];
    line.writeRun (samples, count);
    for (int i = 0; i < count; ++i)
        samples[i] = read[i] - gain * samples[i];
}
