#include "dsp/ZeReverbTapAllpass.h"

ZeReverbTapAllpass::ZeReverbTapAllpass() : ZeReverbTapBuffer (size, taps) {}

void ZeReverbTapAllpass::processRun (float* samples, int count) noexcept
{
    float delayed[maximumRun];
    readRun (0, 0, count, delayed);
    for (int i = 0; i < count; ++i)
        samples[i] = samples[i] - gain * delayed[i];
    writeRun (samples, count);
    for (int i = 0; i < count; ++i)
        samples[i] = delayed[i] + gain * samples[i];
}
