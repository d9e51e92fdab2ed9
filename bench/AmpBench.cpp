/*
 * Times the neural amp model alone, and then the whole amp stage, on 128-sample blocks of a sine
 * for each LSTM kernel. Both benchmarks build their network from randomModelText and map the first
 * argument to a kernel through kernelOf. If the CPU lacks that kernel, skipWithoutKernel stops
 * them before the timed loop. Each iteration copies the fixed source back into the working block,
 * so every pass processes the same input rather than the previous output.
 */
#include "dsp/ZeAmp.h"
#include "dsp/ZeAmpModel.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A model text with random weights of a trained network's size, so no step runs on zeros.
std::string randomModelText()
{
    // This is a 32-bit linear congruential step that wraps on unsigned overflow. The top 24 bits
    // divided by 2^24 lie in [0, 1), so every weight lies in [-0.5, 0.5), and the fixed seed makes
    // every call return the same text.
    std::uint32_t seed = 42;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return ((double) (seed >> 8) / 16777216.0 - 0.5);
    };
    auto matrix = [&] (int rows, int columns) {
        std::vector<std::vector<double>> m ((size_t) rows, std::vector<double> ((size_t) columns));
        for (auto& row : m)
            for (auto& v : row)
                v = next();
        return m;
    };

    nlohmann::json stateDict;
    // The 20 columns of weight_hh and of lin.weight share one size, and the 80 rows are 4 × 20;
    // the input side has 2 columns.
    stateDict["rec.weight_ih_l0"] = matrix (80, 2);
    stateDict["rec.weight_hh_l0"] = matrix (80, 20);
    // Indexing [0] takes the single row, so the biases are written as flat arrays of 80 rather
    // than as nested ones.
    stateDict["rec.bias_ih_l0"] = matrix (1, 80)[0];
    stateDict["rec.bias_hh_l0"] = matrix (1, 80)[0];
    stateDict["lin.weight"] = matrix (1, 20);
    stateDict["lin.bias"] = matrix (1, 1)[0];
    return nlohmann::json { { "state_dict", stateDict } }.dump();
}

std::vector<float> guitarBlock (int n, double sampleRate)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = 0.5f * (float) std::sin (2.0 * 3.14159265358979 * 196.0 * i / sampleRate);
    return v;
}

ZeLstmLayer::Kernel kernelOf (std::int64_t index)
{
    // Any index other than 1 or 2, negatives included, falls back to the portable kernel.
    return index == 2 ? ZeLstmLayer::Kernel::avx512 : index == 1 ? ZeLstmLayer::Kernel::avx2 : ZeLstmLayer::Kernel::portable;
}

bool skipWithoutKernel (benchmark::State& state, ZeLstmLayer::Kernel kernel)
{
    if ((kernel == ZeLstmLayer::Kernel::avx2 && ! ZeLstmLayer::isAvx2Available())
        || (kernel == ZeLstmLayer::Kernel::avx512 && ! ZeLstmLayer::isAvx512Available()))
    {
        // Returning true makes the caller leave before its timed loop, so the case is reported as
        // an error instead of being timed.
        state.SkipWithError ("this CPU does not run that kernel");
        return true;
    }
    return false;
}

// One model, one 128-sample block per iteration; arg 0: kernel (0 portable, 1 AVX2, 2 AVX-512),
// arg 1: rate.
void BM_AmpModelProcess (benchmark::State& state)
{
    const auto kernel = kernelOf (state.range (0));
    if (skipWithoutKernel (state, kernel))
        return;

    const double rate = (double) state.range (1);
    ZeAmpModel model;
    model.loadModel (randomModelText());
    model.prepare (rate);
    // The kernel is set on the model's lstm member after loading and preparing.
    model.lstm.setKernel (kernel);

    const auto source = guitarBlock (128, rate);
    auto block = source;
    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), block.begin());
        model.process (block.data(), 128);
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * 128);
    // kIsRate divides the sample count by the elapsed time, and kInvert turns that into time per
    // sample. For example, 1000 iterations in 10 ms give 128000 samples, 12.8 M per second, or
    // about 78 ns per sample.
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * 128,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The 88200 rate runs only on the AVX2 and AVX-512 kernels.
BENCHMARK (BM_AmpModelProcess)
    ->ArgNames ({ "kernel", "rate" })
    ->Args ({ 0, 48000 })
    ->Args ({ 1, 48000 })
    ->Args ({ 2, 48000 })
    ->Args ({ 0, 96000 })
    ->Args ({ 1, 96000 })
    ->Args ({ 2, 96000 })
    ->Args ({ 1, 88200 })
    ->Args ({ 2, 88200 });

// The whole stage on channel 1: tone stack, model, volume; arg 0: kernel as above.
void BM_AmpStage (benchmark::State& state)
{
    const auto kernel = kernelOf (state.range (0));
    if (skipWithoutKernel (state, kernel))
        return;

    // These atomics are declared before amp, so they outlive it; the same atomic fills several of
    // the bound slots.
    std::atomic<float> on { 1.0f }, off { 0.0f }, half { 0.5f }, treble { 3.0f }, middle { -2.0f }, bass { 4.0f };
    ZeAmp amp (randomModelText(), randomModelText());
    amp.bind ({ &on, &off, &half, &off, &treble, &middle, &bass, &half, &off, &treble, &middle, &bass });
    amp.prepare (48000.0);
    amp.reset (false);
    // Only channel 1's model gets the kernel under test.
    amp.channel1Model.lstm.setKernel (kernel);

    const auto source = guitarBlock (128, 48000.0);
    auto block = source;
    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), block.begin());
        amp.process (block.data(), 128);
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * 128);
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * 128,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_AmpStage)->ArgName ("kernel")->Arg (0)->Arg (1)->Arg (2);
} // namespace
