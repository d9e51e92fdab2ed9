#pragma once

#include "dsp/ZeReverbTapBuffer.h"

// A tank line of the reverb: a delay of its full length, plus three taps for the output sums.
class ZeReverbDelayLine : public ZeReverbTapBuffer
{
public:
    static constexpr int size = 36000;
    static constexpr int taps = 4;

    ZeReverbDelayLine();

    // Read before the write: the output was written `length` samples ago. A tap read after this
    // call holds what was written length - offset - 1 samples ago.
    float process (float x) noexcept
    {
        const float out = read (0);
        write (x);
        advance();
        return out;
    }
};
