#include "dsp/ZeReverb.h"
#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<ZeReverb> makeReverb (float sampleRate)
{
    auto reverb = std::make_unique<ZeReverb>();
    reverb->prepare (sampleRate);
    reverb->setLevel (0.5f);
    reverb->reset();
    return reverb;
}

// Arguments: block size, sample rate. Items are samples (per channel pair).
void BM_Reverb (benchmark::State& state)
{
    const int n = (int) state.range (0);
    auto reverb = makeReverb ((float) state.range (1));
    runEchoStage (state, *reverb, n);
}
BENCHMARK (BM_Reverb)->ArgNames ({ "block", "rate" })->Args ({ 128, 48000 })->Args ({ 512, 48000 })->Args ({ 128, 96000 });

// The switch-on clear of every buffer, carried out by the audio thread at the start of a block.
void BM_ReverbReset (benchmark::State& state)
{
    auto reverb = makeReverb (48000.0f);
    for (auto _ : state)
    {
        reverb->reset();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_ReverbReset)->Unit (benchmark::kMicrosecond);
} // namespace
