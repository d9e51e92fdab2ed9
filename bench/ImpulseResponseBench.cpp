// Reading impulse-response files as the cabinet does when one is chosen, imported, or named by a
// preset or a host session (ZeImpulseResponse::readFile): a plain response, and usable responses
// carrying the metadata shapes that once reached the framework's parsers. Each file is written
// once to a HOME of its own and read from there.

#include "dsp/ZeImpulseResponse.h"
#include "BenchHome.h"
#include "tests/support/OddImpulseResponses.h"

#include <benchmark/benchmark.h>

namespace
{
juce::MemoryBlock responseOfShape (int shape, int count)
{
    using namespace oddresponses;
    switch (shape)
    {
        case 1: return withMetadata (chunk ("iXML", nestedXml (count))).bytes();
        case 2: return withMetadata (chunk ("axml", nestedXml (count))).bytes();
        case 3: return withMetadata (chunk ("LIST", labelsOfHugeLength (count))).bytes();
        case 4: return withMetadata (chunk ("iXML", xmlOfManyAttributes (count))).bytes();
        default: return at (48000, count).bytes();
    }
}

void readShape (benchmark::State& state, int shape)
{
    static ScopedBenchHome home;
    const auto bytes = responseOfShape (shape, (int) state.range (0));
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("response.wav");
    file.replaceWithData (bytes.getData(), bytes.getSize());

    bool readable = false;
    for (auto _ : state)
    {
        ZeImpulseResponse response;
        readable = response.readFile (file.getFullPathName());
        benchmark::DoNotOptimize (response.getSamples().data());
    }
    state.counters["bytes"] = (double) bytes.getSize();
    state.counters["readable"] = readable ? 1 : 0;
    file.deleteFile();
}

// The argument: frames of a plain 16-bit response; the nesting depth of an iXML or axml chunk;
// the number of cue labels; the number of distinct attribute names.
void BM_ReadImpulseResponsePlain (benchmark::State& state) { readShape (state, 0); }
void BM_ReadImpulseResponseDeepIxml (benchmark::State& state) { readShape (state, 1); }
void BM_ReadImpulseResponseDeepAxml (benchmark::State& state) { readShape (state, 2); }
void BM_ReadImpulseResponseHugeLabels (benchmark::State& state) { readShape (state, 3); }
void BM_ReadImpulseResponseManyAttributes (benchmark::State& state) { readShape (state, 4); }
} // namespace

BENCHMARK (BM_ReadImpulseResponsePlain)->Arg (9600)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadImpulseResponseDeepIxml)->Arg (300000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadImpulseResponseDeepAxml)->Arg (300000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadImpulseResponseHugeLabels)->Arg (4000)->Arg (8000)->Arg (16000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadImpulseResponseManyAttributes)->Arg (100000)->Arg (400000)->Unit (benchmark::kMillisecond);
