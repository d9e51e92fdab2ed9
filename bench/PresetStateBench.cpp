#include "processor/ZePluginAudioProcessor.h"
#include "BenchHome.h"
#include "processor/StageModeFile.h"
#include "tests/support/OddBlocks.h"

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
        processor->getStateInformation (plainState);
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
    // The state of a fresh processor: what the odd blocks below are made from.
    juce::MemoryBlock plainState;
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

// Blocks of the shapes that once cost time in the square of their size, restored by the host and
// loaded as a preset file, and what saving costs afterwards. The argument is the number of extra
// attributes, or of unknown elements each followed by a repeated PARAM.
juce::MemoryBlock oddBlock (int shape, int count)
{
    const auto text = oddblocks::textOf (fixture().plainState);
    if (shape == 0)
        return oddblocks::blockOf (oddblocks::withExtraRootAttributes (text, count));
    if (shape == 1)
        return oddblocks::blockOf (oddblocks::withUnknownElementsAndRepeatedParams (text, count, "delayFeedback", "0.5"));

    // The most of what the reader takes: `count` elements it does not know, or `count` elements
    // with 63 attributes each, all 64 names their own, or one value of `count` entities.
    if (shape == 3 || shape == 4)
    {
        juce::String attributes;
        for (int i = 0; shape == 4 && i < 63; ++i)
            attributes << " a" << i << "=\"\"";
        const auto end = text.lastIndexOf ("</VARDO_STATE>");
        return oddblocks::blockOf (oddblocks::insertedAt (text, end, juce::String::repeatedString ("<U" + attributes + "/>", count)));
    }
    if (shape == 5)
    {
        const auto tag = juce::String ("<VARDO_STATE");
        return oddblocks::blockOf (oddblocks::insertedAt (text, text.indexOf (tag) + tag.length(),
                                                          " x=\"" + juce::String::repeatedString ("&#233;", count) + "\""));
    }

    // Paths that name nothing, made of `count` near matches of the folder names a path from
    // another machine is searched for, and of `count` "./" steps.
    auto state = juce::parseXML (text);
    state->setAttribute ("cab_IRid", "/" + juce::String::repeatedString ("xVARDO/IRs/", count));
    state->setAttribute ("activePreset", "/a" + juce::String::repeatedString ("/.", count) + "/xVARDO/Presets/x.xml");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state, block);
    return block;
}

void restoreOdd (benchmark::State& state, int shape)
{
    auto& p = *fixture().processor;
    const auto block = oddBlock (shape, (int) state.range (0));
    p.hasLoadedState.store (false);
    for (auto _ : state)
        p.setStateInformation (block.getData(), (int) block.getSize());
    state.counters["bytes"] = (double) block.getSize();
    state.counters["applied"] = p.hasLoadedState.load() ? 1 : 0;
}

void loadOdd (benchmark::State& state, int shape)
{
    auto& f = fixture();
    const auto block = oddBlock (shape, (int) state.range (0));
    const auto file = f.processor->presetFolder.getChildFile ("User/Odd.xml");
    file.replaceWithData (block.getData(), block.getSize());
    f.processor->setActivePresetFile (file, false, true);
    for (auto _ : state)
        f.processor->loadActivePreset();
    state.counters["bytes"] = (double) block.getSize();
}

// Restored once, then saved: what a session keeps paying for what it restored.
void saveAfterOdd (benchmark::State& state, int shape)
{
    auto& p = *fixture().processor;
    const auto& plain = fixture().plainState;
    p.setStateInformation (plain.getData(), (int) plain.getSize());
    const auto block = oddBlock (shape, (int) state.range (0));
    p.setStateInformation (block.getData(), (int) block.getSize());
    juce::MemoryBlock saved;
    for (auto _ : state)
        p.getStateInformation (saved);
    state.counters["bytes"] = (double) saved.getSize();
}

void BM_RestoreExtraRootAttributes (benchmark::State& state) { restoreOdd (state, 0); }
void BM_RestoreLongPaths (benchmark::State& state) { restoreOdd (state, 2); }
void BM_RestoreManyUnknownElements (benchmark::State& state) { restoreOdd (state, 3); }
void BM_RestoreElementsOfSixtyFourNames (benchmark::State& state) { restoreOdd (state, 4); }
void BM_RestoreValueOfManyEntities (benchmark::State& state) { restoreOdd (state, 5); }
void BM_SaveAfterManyUnknownElements (benchmark::State& state) { saveAfterOdd (state, 3); }
void BM_SaveAfterElementsOfSixtyFourNames (benchmark::State& state) { saveAfterOdd (state, 4); }
void BM_RestoreUnknownElementsRepeatedParams (benchmark::State& state) { restoreOdd (state, 1); }
void BM_LoadPresetExtraRootAttributes (benchmark::State& state) { loadOdd (state, 0); }
void BM_LoadPresetUnknownElementsRepeatedParams (benchmark::State& state) { loadOdd (state, 1); }
void BM_SaveAfterExtraRootAttributes (benchmark::State& state) { saveAfterOdd (state, 0); }
void BM_SaveAfterUnknownElementsRepeatedParams (benchmark::State& state) { saveAfterOdd (state, 1); }

// StageMode.json with extra keys at its top level, read as a processor reads it at construction.
// The file is written anew before each read: an unusable one is moved aside.
void BM_ReadStageModeFileExtraKeys (benchmark::State& state)
{
    auto& p = *fixture().processor;
    const auto text = oddblocks::withExtraTopLevelKeys (
        juce::String::fromUTF8 (StageModeFile::getDefaultFileData(), StageModeFile::getDefaultFileSize()), (int) state.range (0));
    for (auto _ : state)
    {
        state.PauseTiming();
        for (const auto& aside : p.presetFolder.findChildFiles (juce::File::findFiles, false, "StageMode_unreadable*"))
            aside.deleteFile();
        p.stageModeFile.replaceWithText (text);
        state.ResumeTiming();
        p.loadStageModeFile();
    }
    state.counters["bytes"] = (double) text.getNumBytesAsUTF8();
}

// The framework's readers alone, for the shapes above: one element with many attributes of
// distinct names, one attribute value of many character references, one JSON object of many keys.
void BM_FrameworkXmlManyAttributes (benchmark::State& state)
{
    const auto text = oddblocks::withExtraRootAttributes ("<VARDO_STATE/>", (int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
    state.counters["bytes"] = (double) text.getNumBytesAsUTF8();
}

void BM_FrameworkXmlCharacterReferences (benchmark::State& state)
{
    const auto text = "<VARDO_STATE a=\"" + juce::String::repeatedString ("&#233;", (int) state.range (0)) + "\"/>";
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
    state.counters["bytes"] = (double) text.getNumBytesAsUTF8();
}

void BM_FrameworkJsonManyKeys (benchmark::State& state)
{
    const auto text = oddblocks::withExtraTopLevelKeys ("{\"a\": 0}", (int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::JSON::parse (text));
    state.counters["bytes"] = (double) text.getNumBytesAsUTF8();
}
} // namespace

BENCHMARK (BM_GetStateInformation)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SetStateInformation)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadPreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CompareWithActivePreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SavePreset)->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_RestoreExtraRootAttributes)->Arg (40000)->Arg (160000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RestoreLongPaths)->Arg (10000)->Arg (40000)->Unit (benchmark::kMillisecond);
// Near the bounds the reader keeps: 1 MiB of elements, and the most character references.
BENCHMARK (BM_RestoreManyUnknownElements)->Arg (65000)->Arg (261000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SaveAfterManyUnknownElements)->Arg (261000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RestoreElementsOfSixtyFourNames)->Arg (590)->Arg (2360)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SaveAfterElementsOfSixtyFourNames)->Arg (2360)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RestoreValueOfManyEntities)->Arg (9450)->Arg (18900)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RestoreUnknownElementsRepeatedParams)->Arg (5000)->Arg (10000)->Arg (20000)->Arg (40000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadPresetExtraRootAttributes)->Arg (40000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadPresetUnknownElementsRepeatedParams)->Arg (5000)->Arg (10000)->Arg (20000)->Arg (40000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SaveAfterExtraRootAttributes)->Arg (40000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SaveAfterUnknownElementsRepeatedParams)->Arg (20000)->Arg (40000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadStageModeFileExtraKeys)->Arg (0)->Arg (3157)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FrameworkXmlManyAttributes)->Arg (10000)->Arg (40000)->Arg (160000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FrameworkXmlCharacterReferences)->Arg (10000)->Arg (40000)->Arg (160000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FrameworkJsonManyKeys)->Arg (10000)->Arg (40000)->Arg (100000)->Unit (benchmark::kMillisecond);
