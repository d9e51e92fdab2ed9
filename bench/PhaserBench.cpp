#include "dsp/ZePhaser.h"
#include "BenchSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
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
    const auto input = noiseBlock ((int) state.range (0), 2424u);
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
    const auto input = noiseBlock ((int) state.range (0), 2424u);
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
