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

    float process (float x) noexcept
    {
        const float d = read (0);
        const float w = x - gain * d;
        write (w);
        advance();
        return d + gain * w;
    }

    float gain = 0.5f;
};
