#include "dsp/ZeTuner.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// A guitar-like tone: fundamental with a few decaying harmonics.
std::vector<float> toneBlock (double rate, int n, int offset)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = (offset + i) / rate;
        double x = 0.0;
        for (int h = 1; h <= 5; ++h)
            x += std::sin (2.0 * 3.14159265358979323846 * 110.0 * h * t) / (h * h);
        v[(size_t) i] = (float) (0.3 * x);
    }
    return v;
}

// One window's worth of input, in whole blocks.
int windowLength (const ZeTuner& tuner, int block)
{
    const int collection = tuner.getDecimation() * tuner.getWindowSize();
    return collection / block * block;
}

// Hands `signal` to the tuner block by block, on both channels, once per iteration.
void feedWindows (benchmark::State& state, ZeTuner& tuner, const std::vector<float>& signal, int block)
{
    const int blocks = (int) signal.size() / block;
    juce::AudioBuffer<float> buffer (2, block);
    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.copyFrom (0, 0, signal.data() + b * block, block);
            buffer.copyFrom (1, 0, signal.data() + b * block, block);
            tuner.process (buffer);
        }
        benchmark::DoNotOptimize (tuner.detectedFrequency());
    }
    state.SetItemsProcessed (state.iterations() * blocks * block);
}

// Per-sample cost of the tuner page with muting off, averaged over whole windows: the filter
// cascade on every block plus one pair of FFTs per window.
void BM_TunerShown (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);

    std::atomic<float> muted { 0.0f }, pitch { 440.0f }, page { 0.0f };
    ZeTuner tuner;
    tuner.bind ({ &muted, &pitch, &page });
    tuner.prepare (rate, (juce::uint32) block);

    const auto signal = toneBlock (rate, windowLength (tuner, block), 0);
    feedWindows (state, tuner, signal, block);
}
BENCHMARK (BM_TunerShown)->Args ({ 48000, 128 })->Args ({ 96000, 128 })->Args ({ 192000, 512 });

// The anti-alias cascade and the collection alone: windows below -60 dBFS are not analysed, so no
// FFT runs.
void BM_TunerShownQuiet (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = 128;

    std::atomic<float> muted { 0.0f }, pitch { 440.0f }, page { 0.0f };
    ZeTuner tuner;
    tuner.bind ({ &muted, &pitch, &page });
    tuner.prepare (rate, (juce::uint32) block);

    const std::vector<float> signal ((size_t) windowLength (tuner, block), 1.0e-5f);
    feedWindows (state, tuner, signal, block);
    state.counters["sections"] = tuner.getNumFilterSections();
}
BENCHMARK (BM_TunerShownQuiet)->Arg (48000)->Arg (96000);

// The page not shown: the call returns at once.
void BM_TunerHidden (benchmark::State& state)
{
    std::atomic<float> muted { 1.0f }, pitch { 440.0f }, page { 1.0f };
    ZeTuner tuner;
    tuner.bind ({ &muted, &pitch, &page });
    tuner.prepare (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    for (auto _ : state)
    {
        tuner.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * 128);
}
BENCHMARK (BM_TunerHidden);
} // namespace
