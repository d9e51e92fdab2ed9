#include "dsp/ZeCabConvolution.h"
#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// The factory response (about 0.2 s) at the given rate and block size.
void BM_CabConvolution (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);

    ZeCabConvolution cab;
    cab.prepare (rate, (juce::uint32) block);

    auto signal = noiseBlock (block, 12345u);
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
