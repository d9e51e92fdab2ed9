#include "dsp/ZePhaser.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
std::vector<float> noiseBlock (int n)
{
    std::vector<float> v ((size_t) n);
    unsigned int seed = 2424;
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
    }
    return v;
}

void setUp (ZePhaser& phaser)
{
    phaser.prepare (48000.0);
    phaser.setLevel (0.8f);
    phaser.setRate (0.5f);
    phaser.setDepth (1.0f);
    phaser.reset();
}

// Items are samples: the reported time per item is the cost of one sample (mono) or one frame,
// with the input copied in first (outputs fed back would grow without end) and denormals
// flushed, as in the processor's block.
void BM_PhaserMono (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ZePhaser phaser;
    setUp (phaser);
    const auto input = noiseBlock ((int) state.range (0));
    auto block = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), block.begin());
        phaser.processMono (block.data(), (int) block.size());
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_PhaserMono)->Arg (128)->Arg (512);

void BM_PhaserStereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ZePhaser phaser;
    setUp (phaser);
    const auto input = noiseBlock ((int) state.range (0));
    auto left = input, right = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), left.begin());
        phaser.processStereo (left.data(), right.data(), (int) left.size());
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_PhaserStereo)->Arg (128);
} // namespace
