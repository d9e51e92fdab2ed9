#include "dsp/ZeDelay.h"
#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<ZeDelay> makeDelay (double sampleRate, bool analog, bool pingPong)
{
    auto delay = std::make_unique<ZeDelay>();
    delay->prepare (sampleRate);
    delay->analog = analog;
    delay->pingPong = pingPong;
    delay->level = ZeDelay::levelFromParameter (0.5f);
    delay->feedback = ZeDelay::feedbackFromParameter (0.5f);
    delay->setBpm (80.0f);
    delay->setTimeDivision (8);
    delay->reset();
    return delay;
}

// Arguments: block size, analog (0/1), ping-pong (0/1). Items are samples (per channel pair).
void BM_Delay (benchmark::State& state)
{
    const int n = (int) state.range (0);
    auto delay = makeDelay (48000.0, state.range (1) != 0, state.range (2) != 0);
    runEchoStage (state, *delay, n);
}
BENCHMARK (BM_Delay)
    ->ArgNames ({ "block", "analog", "pingPong" })
    ->Args ({ 128, 0, 1 })
    ->Args ({ 128, 0, 0 })
    ->Args ({ 128, 1, 1 })
    ->Args ({ 512, 0, 1 })
    ->Args ({ 512, 1, 1 });

// The switch-on clear that the audio thread carries out at the start of a block; it touches
// only the part of the lines a read can reach at the rate.
void BM_DelayReset (benchmark::State& state)
{
    auto delay = makeDelay ((double) state.range (0), false, true);
    for (auto _ : state)
    {
        delay->reset();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_DelayReset)->ArgName ("rate")->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
} // namespace
