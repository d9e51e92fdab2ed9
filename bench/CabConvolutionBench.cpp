#include "dsp/ZeCabConvolution.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
std::vector<float> noiseBlock (int n)
{
    std::vector<float> v ((size_t) n);
    unsigned int seed = 12345;
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
    }
    return v;
}

// The factory response (about 0.2 s) at the given rate and block size.
void BM_CabConvolution (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);

    ZeCabConvolution cab;
    cab.prepare (rate, (juce::uint32) block);

    auto signal = noiseBlock (block);
    float* channel = signal.data();
    juce::AudioBuffer<float> view (&channel, 1, block);

    for (auto _ : state)
    {
        cab.process (view);
        view.applyGain (0.3f); // keep the level from growing without bound
        benchmark::DoNotOptimize (signal.data());
    }
    // items_per_second is samples per second; its inverse is the time per sample.
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (BM_CabConvolution)->Args ({ 48000, 64 })->Args ({ 48000, 128 })->Args ({ 48000, 512 })->Args ({ 96000, 128 });
} // namespace
