/*
 * Times the low and high cut, noise gate, compressor and overdrive on one decaying test note, at
 * 128 and 512 samples. Each benchmark binds atomics that are declared before the stage and so
 * outlive it, then prepares the stage at 48 kHz. It restores the source block at the top of every
 * iteration, so in-place processing never feeds its own output back, and reports samples as items
 * through setItems.
 */
#include "dsp/ZeComp_I.h"
#include "dsp/ZeNoiseGate_I.h"
#include "dsp/ZeOverdrive_I.h"
#include "dsp/ZePrePostEQ_I.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// A decaying guitar-like note with a little noise, so every stage sees loud and quiet passages.
std::vector<float> noteBlock (int n)
{
    std::vector<float> v ((size_t) n);
    unsigned int seed = 777;
    for (int i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // (seed >> 8) & 0xffff spans 0 to 65535, so dividing by 32768 and subtracting 1 gives [-1,
        // 1), which is then scaled to ±0.001.
        const float noise = ((float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f) * 1.0e-3f;
        // The decay is relative to n, so blocks of 128 and 512 both end at e^-3, from 0.4 down to
        // about 0.02; 0.0257 rad per sample is about 196 Hz at 48 kHz.
        v[(size_t) i] = 0.4f * std::exp (-3.0f * (float) i / (float) n) * std::sin (0.0257f * (float) i) + noise;
    }
    return v;
}

void setItems (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

void BM_LowAndHighCut (benchmark::State& state)
{
    std::atomic<float> on { 1.0f }, low { 80.0f }, high { 8000.0f };
    ZePrePostEQ_I eq;
    // The same on atomic fills the first two slots.
    eq.bind ({ &on, &on, &low, &high });
    eq.prepare (48000.0);
    const auto source = noteBlock ((int) state.range (0));
    auto block = source;
    for (auto _ : state)
    {
        block = source;
        // The low cut runs first and the high cut then works on its result, both in place.
        eq.processLowCut (block.data(), (int) block.size());
        eq.processHighCut (block.data(), (int) block.size());
        benchmark::DoNotOptimize (block.data());
    }
    setItems (state);
}
BENCHMARK (BM_LowAndHighCut)->Arg (128)->Arg (512);

void BM_NoiseGate (benchmark::State& state)
{
    std::atomic<float> on { 1.0f }, threshold { -60.0f };
    ZeNoiseGate_I gate;
    gate.bind ({ &on, &threshold });
    // 512 is the largest block any registered case passes.
    gate.prepare (48000.0, 512);
    const auto source = noteBlock ((int) state.range (0));
    auto block = source;
    for (auto _ : state)
    {
        block = source;
        // The gain is derived from the block before it is applied to that same block.
        gate.computeGain (block.data(), (int) block.size());
        gate.applyGain (block.data(), (int) block.size());
        benchmark::DoNotOptimize (block.data());
    }
    setItems (state);
}
BENCHMARK (BM_NoiseGate)->Arg (128)->Arg (512);

// Mostly above the threshold, where every sample takes a power function.
void BM_Compressor (benchmark::State& state)
{
    std::atomic<float> on { 1.0f }, compression { 1.0f };
    ZeComp_I comp;
    comp.bind ({ &on, &compression });
    comp.prepare (48000.0);
    const auto source = noteBlock ((int) state.range (0));
    auto block = source;
    for (auto _ : state)
    {
        block = source;
        comp.process (block.data(), (int) block.size());
        benchmark::DoNotOptimize (block.data());
    }
    setItems (state);
}
BENCHMARK (BM_Compressor)->Arg (128)->Arg (512);

void BM_Overdrive (benchmark::State& state)
{
    std::atomic<float> on { 1.0f }, drive { 0.8f }, tone { 0.5f }, level { 0.7f };
    ZeOverdrive_I od;
    od.bind ({ &on, &drive, &tone, &level });
    od.prepare (48000.0);
    const auto source = noteBlock ((int) state.range (0));
    auto block = source;
    for (auto _ : state)
    {
        block = source;
        od.process (block.data(), (int) block.size());
        benchmark::DoNotOptimize (block.data());
    }
    setItems (state);
}
BENCHMARK (BM_Overdrive)->Arg (128)->Arg (512);
} // namespace
