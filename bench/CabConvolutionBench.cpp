/*
 * Times the cabinet convolution and the parts it is built from. It covers the whole cabinet stage
 * across rates and block sizes, the convolution engine on long decaying responses, a forward plus
 * inverse real FFT, and the multiply-accumulate of partition spectra with the portable or the best
 * kernel. All inputs come from noiseBlock with fixed seeds, so every run sees the same samples.
 */
#include "dsp/ZeAlignedFloats.h"
#include "dsp/ZeCabConvolution.h"
#include "dsp/ZeConvolutionEngine.h"
#include "dsp/ZeRealFft.h"
#include "dsp/ZeSpectrumMac.h"
#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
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
    // The buffer points at signal's memory, so process works in place on signal and each pass
    // feeds on the previous output.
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
BENCHMARK (BM_CabConvolution)
    ->Args ({ 44100, 128 })
    ->Args ({ 48000, 32 })
    ->Args ({ 48000, 64 })
    ->Args ({ 48000, 128 })
    ->Args ({ 48000, 512 })
    ->Args ({ 96000, 128 });

// A long response (seconds at 48 kHz) in blocks of the given size: the tail levels' share.
void BM_ConvolutionEngineLong (benchmark::State& state)
{
    // Seconds times 48000: an argument of 2 gives 96000 samples, and 20 gives 960000.
    const int length = (int) state.range (0) * 48000;
    const int block = (int) state.range (1);
    auto response = noiseBlock (length, 7u, 0.01f);
    for (int i = 0; i < length; ++i)
        response[(size_t) i] *= (float) std::exp (-4.6 * i / length);

    ZeConvolutionEngine engine (response.data(), length, block);
    const auto input = noiseBlock (block, 3u);
    std::vector<float> output ((size_t) block);
    for (auto _ : state)
    {
        // Input and output are separate and the input never changes, so every call sees the same
        // block.
        engine.process (input.data(), output.data(), block);
        benchmark::DoNotOptimize (output.data());
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (BM_ConvolutionEngineLong)->Args ({ 2, 128 })->Args ({ 20, 128 });

// One forward and one inverse real transform.
void BM_RealFft (benchmark::State& state)
{
    const int n = (int) state.range (0);
    // The transform for n is fetched once, outside the timed loop, and its work buffer is sized
    // from workSize.
    const auto& fft = ZeRealFft::forSize (n);
    ZeAlignedFloats time ((size_t) n), work ((size_t) fft.workSize()), spectrum ((size_t) n);
    const auto noise = noiseBlock (n, 5u);
    std::copy (noise.begin(), noise.end(), time.data());
    for (auto _ : state)
    {
        fft.forward (time.data(), work.data(), spectrum.data());
        // The inverse writes back into time, so each forward transforms the previous round trip's
        // result; the two transforms count as two items.
        fft.inverse (spectrum.data(), work.data(), time.data());
        benchmark::DoNotOptimize (time.data());
    }
    state.SetItemsProcessed (state.iterations() * 2);
}
// A multiplier of 4 gives the sizes 64, 256, 1024, 4096 and 16384.
BENCHMARK (BM_RealFft)->RangeMultiplier (4)->Range (64, 16384);

// The products of 16 partitions of the given FFT size, summed; items are partitions.
void BM_SpectrumMac (benchmark::State& state)
{
    const int n = (int) state.range (0);
    // A nonzero second argument picks whatever bestKernel returns, and zero forces the portable
    // kernel.
    const auto kernel = state.range (1) != 0 ? ZeSpectrumMac::bestKernel() : ZeSpectrumMac::Kernel::portable;
    constexpr int partitions = 16;
    ZeAlignedFloats inputs ((size_t) (partitions * n)), responses ((size_t) (partitions * n)), sum ((size_t) n);
    const auto noise = noiseBlock (partitions * n, 9u);
    std::copy (noise.begin(), noise.end(), inputs.data());
    // The responses get the same noise in reverse order, so the two operands differ.
    std::copy (noise.rbegin(), noise.rend(), responses.data());

    ZeSpectrumMac::Run run;
    run.sum = sum.data();
    run.inputs = inputs.data();
    run.slots = partitions;
    run.newest = 5;
    run.responses = responses.data();
    run.count = partitions;
    run.size = n;
    for (auto _ : state)
    {
        // The sum is cleared each iteration so it starts from zero rather than growing from pass
        // to pass.
        sum.clear();
        ZeSpectrumMac::accumulate (run, kernel);
        benchmark::DoNotOptimize (sum.data());
    }
    state.SetItemsProcessed (state.iterations() * partitions);
}
// Five sizes times two kernel choices give ten cases.
BENCHMARK (BM_SpectrumMac)->ArgsProduct ({ { 64, 256, 1024, 4096, 16384 }, { 0, 1 } });
} // namespace
