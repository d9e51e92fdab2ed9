// Time of one full paint of each editor panel at the size the editor gives it at 910 x 700 (the
// panel recolours its children from the parameters and every child is drawn), into a software
// image. The tuner's figure includes turning a frequency into its note, which its 41 ms timer does.

#include "editor/AmpComponent.h"
#include "editor/CabComponent.h"
#include "editor/DelayComponent.h"
#include "editor/DynControlComponent.h"
#include "editor/OverdriveComponent.h"
#include "editor/TunerComponent.h"
#include "processor/ZePluginAudioProcessor.h"
#include "BenchHome.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// One processor for all panel benchmarks, with a HOME of its own so nothing of the user's is
// touched; JUCE stays up until the program ends.
struct PanelBench
{
    PanelBench()
    {
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<ZePluginAudioProcessor>();
        for (auto* id : { "isAmpOn", "isCabOn", "isOverdriveOn", "isDelayOn", "isDynControlOn" })
            if (auto* parameter = processor->apvts.getParameter (id))
                parameter->setValueNotifyingHost (1.0f);
    }

    ~PanelBench()
    {
        processor.reset();
        juce.reset();
    }

    ScopedBenchHome home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    std::unique_ptr<ZePluginAudioProcessor> processor;
};

PanelBench& bench()
{
    static PanelBench instance;
    return instance;
}

template <typename Panel>
void paintPanel (benchmark::State& state, int width, int height)
{
    Panel panel (*bench().processor);
    panel.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

void BM_PaintAmpPanel (benchmark::State& state) { paintPanel<AmpComponent> (state, 890, 329); }
void BM_PaintCabPanel (benchmark::State& state) { paintPanel<CabComponent> (state, 210, 154); }
void BM_PaintOverdrivePanel (benchmark::State& state) { paintPanel<OverdriveComponent> (state, 450, 154); }
void BM_PaintDelayPanel (benchmark::State& state) { paintPanel<DelayComponent> (state, 670, 154); }
void BM_PaintDynControlPanel (benchmark::State& state) { paintPanel<DynControlComponent> (state, 890, 404); }

void BM_TunerUpdateAndPaint (benchmark::State& state)
{
    TunerComponent tuner (*bench().processor);
    tuner.setSize (890, 154);
    juce::Image image (juce::Image::ARGB, 890, 154, true);
    double frequency = 430.0;

    for (auto _ : state)
    {
        frequency = frequency > 450.0 ? 430.0 : frequency + 0.37;
        tuner.showFrequency (frequency);
        juce::Graphics g (image);
        tuner.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

// The cabinet's list read again from the disk, as opening it and every Previous and Next do, with
// a library of `files` impulse responses in the IRs folder: packs of five cabinets, four
// microphones and five positions each (100 files in 20 folders three levels deep).
void BM_CabIrListReread (benchmark::State& state)
{
    const int files = (int) state.range (0);
    const auto library = bench().processor->irFolder.getChildFile ("Library");
    for (int i = 0; i < files; ++i)
        library.getChildFile ("Pack " + juce::String (i / 100) + "/Cab " + juce::String (i / 20 % 5) + "/Mic " + juce::String (i / 5 % 4)
                              + "/Position " + juce::String (i % 5) + ".wav")
            .create();

    CabComponent cab (*bench().processor);
    for (auto _ : state)
        cab.rereadIrFolder();
    state.counters["listed"] = (double) cab.getIrFiles().size();
    library.deleteRecursively();
}
} // namespace

BENCHMARK (BM_PaintAmpPanel)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintCabPanel)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintOverdrivePanel)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintDelayPanel)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintDynControlPanel)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TunerUpdateAndPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CabIrListReread)->Arg (1000)->Arg (4000)->Arg (16000)->Unit (benchmark::kMillisecond);
