#pragma once

#include <vector>

// White noise in [-amplitude, amplitude) for the benchmarks' inputs: the same seed always gives
// the same samples.
inline std::vector<float> noiseBlock (int n, unsigned int seed, float amplitude = 1.0f)
{
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = amplitude * ((float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f);
    }
    return v;
}
