#pragma once

#include "dsp/ZeReverbTapBuffer.h"

// A tank line of the reverb: a delay of its full length, plus three taps for the output sums.
// Per round: the output is read (0), then the input is written and the positions advance, so
// the output was written `length` samples ago, and a tap read after the advance holds what was
// written length - offset - 1 samples ago.
class ZeReverbDelayLine : public ZeReverbTapBuffer
{
public:
    static constexpr int size = 36000;
    static constexpr int taps = 4;

    ZeReverbDelayLine();

    // `count` rounds in place, without their advances (advanceBy), count at most the cycle and
    // maximumRun.
    void processRun (float* samples, int count) noexcept;
};
