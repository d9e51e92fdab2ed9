/*
 * Tests how parameter changes reach the processor's derived state: the dB gains become linear
 * atomics, changes to preset parameters mark the preset modified and report it through
 * onPresetStateChanged on the message thread, nothing is marked while a preset settles, and the
 * fxVisible value sets visibleFxTab on restore. Each test builds its own processor; those that
 * open an editor settle its first opening before they move anything, and call editorBeingDeleted
 * before freeing the editor.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

TEST (ParameterBinding, GainsBecomeLinear)
{
    ZePluginAudioProcessor processor;
    // Linear gain is 10^(dB/20): -20 dB gives 0.1, 0 dB gives 1, 20 dB gives 10 and 6 dB about
    // 1.9953.
    const std::pair<float, float> cases[] = { { -20.0f, 0.1f }, { 0.0f, 1.0f }, { 20.0f, 10.0f }, { 6.0f, 1.9952623f } };
    for (const auto& [dB, linear] : cases)
    {
        harness::setParameter (processor, "inputGaindB", dB);
        harness::setParameter (processor, "outputGaindB", dB);
        EXPECT_FLOAT_EQ (processor.inputGainLinear.load(), linear) << dB;
        EXPECT_FLOAT_EQ (processor.outputGainLinear.load(), linear) << dB;
    }
}

namespace
{
// The editor's first opening loads the default preset; its settle time ends here at once.
void settleFirstOpening (ZePluginAudioProcessor& processor)
{
    harness::runMessageLoop (20);
    processor.timerCallback();
    ASSERT_TRUE (processor.isPresetReady());
    ASSERT_FALSE (processor.isPresetModified());
}
} // namespace

TEST (ParameterBinding, PresetParametersMarkThePresetModified)
{
    ZePluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    settleFirstOpening (processor);
    int calls = 0;
    processor.onPresetStateChanged = [&] { ++calls; };

    // These five are the ids kept out of presets; flipping each across 0.5 moves it whatever its
    // start value, yet none of the moves marks or notifies.
    for (auto* id : { "fxVisible", "isTunerMuted", "tunerPitch", "inputGaindB", "outputGaindB" })
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.1f : 0.9f);
    }
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (calls, 0);

    // odDrive belongs to the preset, so one change both marks the preset and calls the callback
    // exactly once.
    harness::setParameter (processor, "odDrive", 0.8f);
    EXPECT_TRUE (processor.isPresetModified());
    EXPECT_EQ (calls, 1);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (ParameterBinding, ChangeFromAnotherThreadReachesTheEditorOnTheMessageThread)
{
    ZePluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    settleFirstOpening (processor);
    bool onMessageThread = false;
    int calls = 0;
    processor.onPresetStateChanged = [&]
    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    };

    // The change comes from a second thread: the mark is set at once, but the callback waits for
    // the message loop, so calls is still 0 after the join.
    std::thread automation ([&] { harness::setParameter (processor, "reverbLevel", 0.7f); });
    automation.join();
    EXPECT_TRUE (processor.isPresetModified());
    EXPECT_EQ (calls, 0);

    harness::runMessageLoop (50);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (ParameterBinding, WhileAPresetSettlesNothingIsMarked)
{
    ZePluginAudioProcessor processor;
    // With presetReady cleared, a change is not marked; timerCallback makes the preset ready
    // again, and only the next change marks it.
    processor.presetReady.store (false);
    harness::setParameter (processor, "odDrive", 0.8f);
    EXPECT_FALSE (processor.isPresetModified());

    processor.timerCallback();
    EXPECT_TRUE (processor.isPresetReady());
    harness::setParameter (processor, "odDrive", 0.2f);
    EXPECT_TRUE (processor.isPresetModified());
}

TEST (ParameterBinding, PageFollowsTheRestoredValueTruncated)
{
    // The page is the value truncated: 2.99 gives 2, not 3.
    for (const auto& [value, page] : { std::pair { 2.0f, 2 }, { 2.99f, 2 }, { 0.0f, 0 }, { 3.0f, 3 } })
    {
        ZePluginAudioProcessor processor;
        harness::setParameter (processor, "fxVisible", value);
        processor.followRestoredPage();
        EXPECT_EQ (processor.visibleFxTab.load(), page) << value;
    }
}

// A restored host state brings its page along (without binding the parameters again, which
// would rewrite pointers the audio thread reads).
TEST (ParameterBinding, RestoredStateShowsItsPage)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "fxVisible", 2.0f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    harness::setParameter (processor, "fxVisible", 0.0f);
    // Both the parameter and the page are moved off 2, so only the restored state can bring 2
    // back.
    processor.visibleFxTab.store (1);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.visibleFxTab.load(), 2);
    harness::runMessageLoop (20);
}
