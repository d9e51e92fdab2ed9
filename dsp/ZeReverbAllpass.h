#pragma once

#include "dsp/ZeReverbTapBuffer.h"

// An input diffuser of the reverb: a Schroeder all-pass over a delay of its full length. Per
// round: d := read (0); w := x - gain d; write (w); advance; the output is d + gain w.
class ZeReverbAllpass : public ZeReverbTapBuffer
{
public:
    static constexpr int size = 6000;

    ZeReverbAllpass();

    // `count` rounds in place, without their advances (advanceBy). count is at most the cycle
    // and maximumRun: then every d of the run was written before it.
    void processRun (float* samples, int count) noexcept;

    float gain = 0.5f;
};
