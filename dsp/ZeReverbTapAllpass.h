#pragma once

#include "dsp/ZeReverbTapBuffer.h"

// A tank all-pass of the reverb: the diffuser's all-pass with three taps into its buffer for the
// output sums (read after the advance, like the tank lines' taps).
class ZeReverbTapAllpass : public ZeReverbTapBuffer
{
public:
    static constexpr int size = 20000;
    static constexpr int taps = 4;

    ZeReverbTapAllpass();

    // `count` rounds of the diffuser's all-pass in place, without their advances (advanceBy),
    // count at most the cycle and maximumRun.
    void processRun (float* samples, int count) noexcept;

    float gain = 0.5f;
};
