// Message-thread cost of the stage-mode panels: following a scene change, and painting each panel
// (with its children) at the editor's default size. A processor is needed, so each benchmark runs
// with HOME in a temporary folder: the processor's user folder never touches the real one.

#include "editor/StageModeComponent.h"
#include "BenchHome.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
struct PanelFixture
{
    PanelFixture()
    {
        // The overlay's bounds in a 910 x 700 editor.
        panel.setBounds (10, 10, 890, 404);
        panel.refreshPresetLists();
        panel.stageModeChanged();
    }

    ScopedBenchHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    ZePluginAudioProcessor processor;
    StageModeComponent panel { processor };
};

// A scene step from MIDI, OSC or a host program: the processor tells the panel, which reads the
// scene's names and presets and sets six combo boxes and toggles.
void BM_StagePanelSceneChange (benchmark::State& state)
{
    PanelFixture f;
    for (auto _ : state)
        f.processor.nextScene();
}
BENCHMARK (BM_StagePanelSceneChange)->Unit (benchmark::kMicrosecond);

void BM_StagePanelPaint (benchmark::State& state)
{
    PanelFixture f;
    const bool settings = state.range (0) != 0;
    if (settings)
        f.panel.settingsPanel.showSettings();

    for (auto _ : state)
    {
        auto image = f.panel.createComponentSnapshot (f.panel.getLocalBounds());
        benchmark::DoNotOptimize (image);
    }
    state.SetLabel (settings ? "settings overlay" : "scenes and slots");
}
BENCHMARK (BM_StagePanelPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
