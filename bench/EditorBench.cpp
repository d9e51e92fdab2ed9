// What the editor costs the message thread: a full repaint of the window, one tick of the
// meters, and a re-layout (the multi-display timer does one every second).

#include "editor/ZePluginAudioProcessorEditor.h"
#include "processor/ZePluginAudioProcessor.h"
#include "BenchHome.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// One processor and editor for all editor benchmarks, in a throw-away home folder so the user
// folder the processor installs never lands in the real Documents folder.
struct EditorFixture
{
    EditorFixture()
    {
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        ZePluginAudioProcessorEditor::userAreaHeightForTests = [] (juce::Rectangle<int>) { return std::optional<int>(); };
        processor = std::make_unique<ZePluginAudioProcessor>();
        for (size_t i = 0; i < 4; ++i)
            processor->meterLevels[i].store (0.3f);
        editor.reset (dynamic_cast<ZePluginAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    }

    ~EditorFixture()
    {
        editor.reset();
        processor.reset();
        ZePluginAudioProcessorEditor::userAreaHeightForTests = nullptr;
        juce.reset();
    }

    ScopedBenchHome home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    std::unique_ptr<ZePluginAudioProcessor> processor;
    std::unique_ptr<ZePluginAudioProcessorEditor> editor;
};

EditorFixture& fixture()
{
    static EditorFixture instance;
    return instance;
}

void BM_EditorFullRepaint (benchmark::State& state)
{
    auto& editor = *fixture().editor;
    editor.setSize ((int) state.range (0), (int) state.range (1));
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_EditorFullRepaint)->Args ({ 910, 700 })->Args ({ 1560, 1200 })->Unit (benchmark::kMicrosecond);

void BM_MeterTick (benchmark::State& state)
{
    auto& bar = fixture().editor->getBottomBar();
    fixture().editor->setSize (910, 700);
    juce::Image image (juce::Image::ARGB, bar.getMeter (0).getWidth(), bar.getMeter (0).getHeight(), true);
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
        {
            juce::Graphics g (image);
            bar.getMeter (i).paint (g);
        }
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}
BENCHMARK (BM_MeterTick)->Unit (benchmark::kMicrosecond);

void BM_EditorLayout (benchmark::State& state)
{
    auto& editor = *fixture().editor;
    editor.setSize (910, 700);
    for (auto _ : state)
        editor.resized();
}
BENCHMARK (BM_EditorLayout)->Unit (benchmark::kMicrosecond);
} // namespace
