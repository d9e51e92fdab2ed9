#pragma once

#include "dsp/ZeReverbTapBuffer.h"

// An early-reflection line of the reverb: eight positions, written at position 0. The reverb
// reads its taps around the write and the advance itself (read, write, advance), because the two
// sides read some taps before the advance and some after it.
class ZeReverbMultiTapLine : public ZeReverbTapBuffer
{
public:
    static constexpr int size = 20000;
    static constexpr int taps = 8;

    ZeReverbMultiTapLine();
};
