#include "processor/ZePluginAudioProcessor.h"
#include "BenchHome.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// One processor for every benchmark here, with its user folder in a fresh HOME so the developer's
// own presets are neither read nor touched. None of this runs on the audio thread: the figures
// say how long a host or the editor waits for a save, restore, load or comparison.
struct Fixture
{
    Fixture()
    {
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<ZePluginAudioProcessor>();
        preset = processor->presetFolder.getChildFile ("Factory/Rhytm_and_Lead.xml");
    }

    ~Fixture()
    {
        processor.reset();
        juce.reset();
    }

    ScopedBenchHome home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    std::unique_ptr<ZePluginAudioProcessor> processor;
    juce::File preset;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_GetStateInformation (benchmark::State& state)
{
    auto& p = *fixture().processor;
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        p.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["bytes"] = (double) block.getSize();
}

void BM_SetStateInformation (benchmark::State& state)
{
    auto& f = fixture();
    f.processor->setActivePresetFile (f.preset, true, true);
    juce::MemoryBlock block;
    f.processor->getStateInformation (block);

    for (auto _ : state)
        f.processor->setStateInformation (block.getData(), (int) block.getSize());
}

void BM_LoadPreset (benchmark::State& state)
{
    auto& f = fixture();
    f.processor->setActivePresetFile (f.preset, false, true);
    for (auto _ : state)
        f.processor->loadActivePreset();
}

void BM_CompareWithActivePreset (benchmark::State& state)
{
    auto& f = fixture();
    f.processor->setActivePresetFile (f.preset, true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize (f.processor->isStateEqualToActivePreset());
}

void BM_SavePreset (benchmark::State& state)
{
    auto& f = fixture();
    const auto target = f.processor->presetFolder.getChildFile ("User/Bench.xml");
    for (auto _ : state)
        benchmark::DoNotOptimize (f.processor->savePresetFile (target));
}
} // namespace

BENCHMARK (BM_GetStateInformation)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SetStateInformation)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadPreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CompareWithActivePreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SavePreset)->Unit (benchmark::kMicrosecond);
