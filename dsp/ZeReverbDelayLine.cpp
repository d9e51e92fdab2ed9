/*
 * Delays a run in place: the head is read first because the writes land on those same slots.
 */
#include "dsp/ZeReverbDelayLine.h"

#include <algorithm>

ZeReverbDelayLine::ZeReverbDelayLine() : ZeReverbTapBuffer (size, taps) {}

void ZeReverbDelayLine::processRun (float* samples, int count) noexcept
{
    float delayed[maximumRun];
    readRun (0, 0, count, delayed);
    writeRun (samples, count);
    std::copy (delayed, delayed + count, samples);
}
