#pragma once

#include <cmath>

// Levels in dB become linear gains as 10^(dB/20); -100 dB and below is silence.
inline float decibelsToGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f;
}
