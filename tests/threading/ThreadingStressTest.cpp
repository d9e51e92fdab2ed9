// The processor as a host drives it from several threads at once: an audio thread running blocks
// with MIDI in them, an automation thread moving every parameter, a thread loading presets and
// performing stage actions, and the message thread saving and restoring the host state while it
// delivers posted calls and timers. Under ThreadSanitizer this is the test that shows the thread
// rules hold; in the other builds it is a stress test that must neither crash nor leave the
// output broken.
//
// Each test runs for a fixed time (VARDO_STRESS_SECONDS, default 2 s) and at least a fixed
// number of rounds of every kind, so a slow instrumented build still exercises every path.

#include "editor/EditorTestSupport.h"
#include "processor/StageAction.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
// Every kind of work is done at least this often, however slow the build: audio blocks (with a
// reconfiguration among them), parameter sweeps, preset loads.
constexpr int minimumBlocks = 150;
constexpr int minimumRounds = 40;

double stressSeconds()
{
    if (const char* text = std::getenv ("VARDO_STRESS_SECONDS"))
        if (const double seconds = std::atof (text); seconds > 0.0)
            return seconds;
    return 2.0;
}

// Every stage on, as the renderer's "all" setting has it, with the tuner analysing on its page.
void switchEverythingOn (ZePluginAudioProcessor& processor)
{
    for (auto* id : { "isLowCutOn", "isHighCutOn", "isGateOn", "isCompOn", "isOverdriveOn", "isAmpOn",
                      "isCabOn", "isChorusOn", "isPhaserOn", "isDelayOn", "isReverbOn", "isDynControlOn" })
        harness::setParameter (processor, id, 1.0f);
    harness::setParameter (processor, "isChorusMonoStereo", 2.0f);
    harness::setParameter (processor, "isPhaserMonoStereo", 2.0f);
    for (int n = 0; n < 10; ++n)
        harness::setParameter (processor, "isDynOn_" + juce::String (n), 1.0f);
    harness::setParameter (processor, "fxVisible", 0.0f);
    harness::setParameter (processor, "isTunerMuted", 0.0f);
}

// Counts the rounds of one worker and tells when it may stop.
struct Worker
{
    std::atomic<int> rounds { 0 };
    std::atomic<bool> finished { false };
};

class ThreadingStress : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<ZePluginAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        switchEverythingOn (*processor);
        processor->prepareToPlay (sampleRate, blockSize);

        for (auto* parameter : processor->getParameters())
            parameters.push_back (parameter);

        // User presets beside the factory ones: the current settings with a few changes each.
        const auto userFolder = processor->presetFolder.getChildFile ("User");
        for (int i = 0; i < 3; ++i)
        {
            harness::setParameter (*processor, "delayFeedback", 10.0f + 20.0f * (float) i);
            const auto file = userFolder.getChildFile ("Stress_" + juce::String (i) + ".xml");
            ASSERT_TRUE (processor->savePresetFile (file));
        }
        presetFiles = processor->presetFolder.getChildFile ("Factory").findChildFiles (juce::File::findFiles, false, "*.xml");
        presetFiles.addArray (userFolder.findChildFiles (juce::File::findFiles, false, "*.xml"));
        ASSERT_GT (presetFiles.size(), 3);

        // A user preset on a slot of the first scene, so slot switches load user files too.
        processor->setSlotPreset ("Stress_1", 5);

        harness::runMessageLoop (20);
    }

    void TearDown() override
    {
        // Whatever the workers posted runs while the processor still lives.
        harness::runMessageLoop (50);
        processor.reset();
    }

    bool shouldStop (const Worker& worker, int minimum = minimumRounds) const
    {
        return stopAll.load() || (juce::Time::getMillisecondCounterHiRes() >= deadline && worker.rounds.load() >= minimum);
    }

    void audioThread()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto signal = testsignals::sine (220.0, sampleRate, blockSize * 64, 0.5f);
        std::mt19937 random (1);
        int offset = 0;
        float peak = 0.0f;

        while (! shouldStop (audio, minimumBlocks))
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, signal.data() + offset, blockSize);
            offset = (offset + blockSize) % (int) signal.size();

            // Some blocks carry what a MIDI controller sends: program changes (stage actions) and
            // the tap-tempo controller, among a clock and a pedal; now and then the host changes
            // program on this thread, or bypasses the plug-in for a block.
            juce::MidiBuffer midi;
            const auto kind = random() % 8;
            midi.addEvent (juce::MidiMessage::midiClock(), 1);
            if (kind >= 4)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, (int) (random() % 128)), 2);
            if (kind == 0)
                midi.addEvent (juce::MidiMessage::programChange (1, (int) (random() % StageAction::count)), 3);
            else if (kind == 1)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, (int) (random() % 128)), 7);
            else if (kind == 2)
                midi.addEvent (juce::MidiMessage::controllerEvent (2, (int) (random() % 120), (int) (random() % 128)), 0);
            else if (kind == 3 && random() % 8 == 0)
                processor->setCurrentProgram (1 + (int) (random() % StageAction::count));

            if (kind == 4 && random() % 4 == 0)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));

            // A host reconfigures between blocks on the thread that runs them (rarely: under the
            // sanitizer a prepare costs as much as hundreds of blocks).
            if (audio.rounds.load() % 1000 == 99)
                processor->prepareToPlay (random() % 2 == 0 ? 44100.0 : sampleRate, blockSize);

            ++audio.rounds;
        }

        lastPeak.store (peak);
        audio.finished.store (true);
    }

    void automationThread()
    {
        std::mt19937 random (2);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);

        while (! shouldStop (automation))
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (value (random));

            // The stages that are being automated stay on long enough to run. Every sweep switches
            // stages on again, which clears their buffers at the next block; a pause lets the
            // audio thread run blocks in between, as it would under a host's automation.
            switchEverythingOn (*processor);
            juce::Thread::sleep (2);
            ++automation.rounds;
        }

        automation.finished.store (true);
    }

    void presetThread()
    {
        std::mt19937 random (3);

        while (! shouldStop (presets))
        {
            const auto& file = presetFiles.getReference ((int) (random() % (unsigned) presetFiles.size()));
            processor->setActivePresetFile (file, true, true);

            // A scene or slot switch (slots load presets of their own), then any two actions:
            // effect switches, the tuner page, taps. All are handed to the message thread.
            processor->performStageAction ((int) (random() % 10));
            for (int i = 0; i < 2; ++i)
                processor->performStageAction ((int) (random() % StageAction::count));

            // Some hosts save and restore the state on a thread of their own.
            if (presets.rounds.load() % 8 == 7)
            {
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                processor->setStateInformation (state.getData(), (int) state.getSize());
            }

            juce::Thread::sleep (1);
            ++presets.rounds;
        }

        presets.finished.store (true);
    }

    // The message thread: host state out and back in, and everything posted to it.
    void runMessageThreadUntilWorkersFinish()
    {
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);

        while (! (audio.finished.load() && automation.finished.load() && presets.finished.load()))
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);
            processor->setStateInformation (saved.getData(), (int) saved.getSize());
            saved = state;

            // Timers and posted calls of the editor, the parameter tree and the processor.
            harness::runMessageLoop (2);
            ++messageRounds;

            // A worker that hangs must not keep the others running for ever.
            if (juce::Time::getMillisecondCounterHiRes() > deadline + 120000.0)
                stopAll.store (true);
        }
    }

    void runAllThreads()
    {
        deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0 * stressSeconds();

        std::thread audioWorker ([this] { audioThread(); });
        std::thread automationWorker ([this] { automationThread(); });
        std::thread presetWorker ([this] { presetThread(); });

        runMessageThreadUntilWorkersFinish();

        audioWorker.join();
        automationWorker.join();
        presetWorker.join();

        EXPECT_FALSE (stopAll.load()) << "the workers did not finish in time";
        EXPECT_GE (audio.rounds.load(), minimumBlocks);
        EXPECT_GE (automation.rounds.load(), minimumRounds);
        EXPECT_GE (presets.rounds.load(), minimumRounds);
        EXPECT_GT (messageRounds, 0);

        std::cout << "[ rounds   ] audio blocks " << audio.rounds.load() << ", automation sweeps "
                  << automation.rounds.load() << ", preset loads " << presets.rounds.load()
                  << ", host state round trips " << messageRounds << "\n";
    }

    // After the storm the processor still plays: finite output from a fresh signal, and the
    // host state it reports loads again.
    void expectStillPlaying()
    {
        harness::runMessageLoop (50);
        switchEverythingOn (*processor);

        const auto signal = testsignals::sine (220.0, sampleRate, blockSize, 0.5f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 50; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, signal.data(), blockSize);
            harness::processBlock (*processor, buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
        EXPECT_TRUE (std::isfinite (lastPeak.load()));

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    std::unique_ptr<ZePluginAudioProcessor> processor;
    std::vector<juce::AudioProcessorParameter*> parameters;
    juce::Array<juce::File> presetFiles;

    double deadline = 0.0;
    std::atomic<bool> stopAll { false };
    Worker audio, automation, presets;
    int messageRounds = 0;
    std::atomic<float> lastPeak { 0.0f };
};
} // namespace

TEST_F (ThreadingStress, AudioAutomationPresetsStageActionsAndHostStateAtOnce)
{
    runAllThreads();
    expectStillPlaying();
}

// The same with the editor open: its timers read meters, the tuner and the preset state on the
// message thread while the other threads change them.
TEST_F (ThreadingStress, WithTheEditorOpen)
{
    const editortest::ScopedDisplay display (std::nullopt);
    auto editor = editortest::openEditor (*processor);
    ASSERT_NE (editor, nullptr);

    runAllThreads();
    expectStillPlaying();

    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
