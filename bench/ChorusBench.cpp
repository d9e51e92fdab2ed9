#include "dsp/ZeChorus.h"
#include "BenchSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
void setUp (ZeChorus& chorus, double sampleRate)
{
    chorus.prepare (sampleRate);
    chorus.setLevel (0.8f);
    chorus.setRate (0.3f);
    chorus.setDepth (1.0f);
    chorus.reset();
}

// Items are samples: the reported time per item is the cost of one sample (mono) or one frame,
// with the input copied in first (outputs fed back would grow without end) and denormals
// flushed, as in the processor's block.
void BM_ChorusMono (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ZeChorus chorus;
    setUp (chorus, 48000.0);
    const auto input = noiseBlock ((int) state.range (0), 4242u);
    auto block = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), block.begin());
        chorus.processMono (block.data(), (int) block.size());
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_ChorusMono)->Arg (128)->Arg (512);

void BM_ChorusStereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ZeChorus chorus;
    setUp (chorus, (double) state.range (1));
    const auto input = noiseBlock ((int) state.range (0), 4242u);
    auto left = input, right = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), left.begin());
        chorus.processStereo (left.data(), right.data(), (int) left.size());
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_ChorusStereo)->Args ({ 128, 48000 })->Args ({ 128, 192000 });
} // namespace
