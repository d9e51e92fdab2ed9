#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Times a delay or reverb over stereo noise blocks of n samples; items are samples (per channel
// pair). Every block gets fresh input: processing in place would otherwise feed the output back in.
template <typename EchoStage>
void runEchoStage (benchmark::State& state, EchoStage& stage, int n)
{
    const auto sourceLeft = noiseBlock (n, 1u);
    const auto sourceRight = noiseBlock (n, 2u);
    auto left = sourceLeft;
    auto right = sourceRight;
    for (auto _ : state)
    {
        std::copy (sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy (sourceRight.begin(), sourceRight.end(), right.begin());
        stage.process (left.data(), right.data(), n, false);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}
