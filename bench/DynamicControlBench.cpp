/*
 * Times two costs of the dynamic control: the analyser running over noise blocks, and one timer
 * tick driving all targets against a real JUCE parameter tree. TargetsProcessor exists only to own
 * that tree, with one float parameter per target ID. Before timing calls to timerCallback, the
 * tick benchmark enables every target and sets its lead value through parameterChanged.
 */
#include "dsp/ZeDynamicControl_I.h"
#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Per-sample cost of the analysis: four sections, three running sums and three square roots.
void BM_DynamicAnalyser (benchmark::State& state)
{
    ZeDynamicAnalyser analyser;
    analyser.prepare ((double) state.range (0));
    analyser.setBalance (0.5f);
    analyser.setWindows (0.5f);
    analyser.setEnabled (true);

    const int n = (int) state.range (1);
    // The block is const and never restored, because process only reads it; DoNotOptimize keeps
    // the analysis result alive.
    const auto block = noiseBlock (n, 777u, 0.5f);
    for (auto _ : state)
    {
        analyser.process (block.data(), 1.0f, n);
        benchmark::DoNotOptimize (analyser.getAnalysis());
    }
    state.SetItemsProcessed (state.iterations() * n);
}
// One case covers the low rate with a small block, and the other the high rate with a large block.
BENCHMARK (BM_DynamicAnalyser)->Args ({ 48000, 128 })->Args ({ 192000, 512 });

// One tick of the timer with all ten targets enabled: ten gestures on a real parameter tree.
struct TargetsProcessor : juce::AudioProcessor
{
    // The tree is built in the initialiser list from *this, which ties its parameters to this
    // processor. The other overrides are empty stubs that only satisfy AudioProcessor.
    TargetsProcessor() : tree (*this, nullptr, "STATE", makeLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (int n = 0; n < ZeDynamicControl_I::numTargets; ++n)
        {
            // Targets 1 and 3 range from -12 to 12 and the others from 0 to 1; all default to 0,
            // and each parameter's name equals its ID.
            const bool volume = n == 1 || n == 3;
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ZeDynamicControl_I::targetIdOf (n), 1 },
                                                                     ZeDynamicControl_I::targetIdOf (n),
                                                                     volume ? -12.0f : 0.0f, volume ? 12.0f : 1.0f, 0.0f));
        }
        return layout;
    }

    const juce::String getName() const override { return "targets"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};

void BM_DynamicControlTick (benchmark::State& state)
{
    // JUCE is initialised before, and torn down after, the processor and the control declared
    // below it.
    juce::ScopedJuceInitialiser_GUI juce;
    TargetsProcessor processor;
    // These atomics are declared before control, so they outlive it.
    std::atomic<float> on { 1.0f }, balance { 0.5f }, smoothing { 0.5f };
    ZeDynamicControl_I control;
    control.bind ({ &on, &balance, &smoothing });
    control.setParameterTree (processor.tree);
    for (int n = 0; n < ZeDynamicControl_I::numTargets; ++n)
    {
        control.parameterChanged ("isDynOn_" + juce::String (n), 1.0f);
        // The lead value is 6 for targets 1 and 3 and 0.8 otherwise, each inside that target's
        // range from makeLayout.
        control.parameterChanged ("dynLeadVal_" + juce::String (n), n == 1 || n == 3 ? 6.0f : 0.8f);
    }

    for (auto _ : state)
        control.timerCallback();
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_DynamicControlTick);
} // namespace
