#pragma once

#include "dsp/ZeReverbTapBuffer.h"

// An input diffuser of the reverb: a Schroeder all-pass over a delay of its full length.
class ZeReverbAllpass : public ZeReverbTapBuffer
{
public:
    static constexpr int size = 6000;

    ZeReverbAllpass();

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
