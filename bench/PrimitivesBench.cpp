/*
 * Times the DSP building blocks one at a time on seeded noise: second-order and first-order biquad
 * filtering, the peak limiter, and a delay line read at an LFO-swept distance with feedback. Items
 * are samples, so the reported time per item is the cost of one sample. Blocks are processed in
 * place and never refilled, so each iteration works on the previous iteration's output.
 */
#include "dsp/ZeBiquad.h"
#include "dsp/ZeDelayLine.h"
#include "dsp/ZeLfo.h"
#include "dsp/ZePeakLimiter.h"
#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void BM_BiquadSecondOrder (benchmark::State& state)
{
    ZeBiquad filter;
    filter.setSampleRate (48000.0);
    filter.setHighPass (80.0f, 0.707f);
    auto block = noiseBlock ((int) state.range (0), 12345u);
    for (auto _ : state)
    {
        // Filters in place: from the second iteration on, the input is the last pass's output.
        filter.process (block.data(), (int) block.size());
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_BiquadSecondOrder)->Arg (128)->Arg (512);

void BM_BiquadFirstOrder (benchmark::State& state)
{
    ZeBiquad filter;
    filter.setSampleRate (48000.0);
    filter.setLowPass (2000.0f, 0.707f, 1);
    auto block = noiseBlock ((int) state.range (0), 12345u);
    for (auto _ : state)
    {
        filter.processFirstOrder (block.data(), (int) block.size());
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_BiquadFirstOrder)->Arg (128);

void BM_PeakLimiter (benchmark::State& state)
{
    ZePeakLimiter limiter;
    limiter.setup (48000.0, 300.0f, 0.944f);
    auto block = noiseBlock (128, 12345u);
    for (auto _ : state)
    {
        limiter.process (block.data(), 128, 0);
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * 128);
}
BENCHMARK (BM_PeakLimiter);

void BM_DelayLineReadWrite (benchmark::State& state)
{
    ZeDelayLine line (1316572);
    ZeLfo lfo;
    lfo.setFrequency (0.5f);
    lfo.depth = 20.0f;
    auto block = noiseBlock (128, 12345u);
    for (auto _ : state)
    {
        for (float& x : block)
        {
            // The read distance is 36000 samples plus the LFO's current output, so the read
            // position moves on every sample.
            const float y = line.read (36000.0f + lfo.next());
            // Writing the input plus 0.3 of the delayed sample keeps a feedback path through the
            // line, as an echo with repeats does.
            line.write (x + 0.3f * y);
            line.stepRead();
            // The block is overwritten with the delayed signal, which becomes the next iteration's
            // input.
            x = y;
        }
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * 128);
}
BENCHMARK (BM_DelayLineReadWrite);
} // namespace
