// The 20 stage actions: switches as single change gestures, the tuner page, slot stepping, tap
// tempo on an injected clock, and the host program list.

#include "StageTestFiles.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

using namespace stagefiles;

namespace
{
// Records what a host would see: gestures and value changes, by parameter index.
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ("set " + juce::String (index) + " " + juce::String (value, 4));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + juce::String (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<juce::String> events;
};

struct ThreadRecordingListener : ZePluginAudioProcessor::StageModeListener
{
    void stageModeChanged() override
    {
        ++calls;
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++callsOffMessageThread;
    }
    std::atomic<int> calls { 0 }, callsOffMessageThread { 0 };
};

class StageActions : public testing::Test
{
protected:
    void SetUp() override
    {
        clearUserFolder();
        writeStageMode ([] (juce::var& d)
        {
            for (int m = 0; m < 6; ++m)
                StageModeFile::getScene (d, 0)->setProperty (StageModeFile::slotPresetKey (m), "Stage_" + juce::String (m + 1));
        });
        for (int m = 1; m <= 6; ++m)
            slotFiles.push_back (makePreset ("User/Stage_" + juce::String (m) + ".xml"));

        processor = std::make_unique<ZePluginAudioProcessor>();
        processor->juce::AudioProcessor::addListener (&recorder);
    }

    void TearDown() override { processor->juce::AudioProcessor::removeListener (&recorder); }

    float value (const char* id) const { return processor->apvts.getRawParameterValue (id)->load(); }
    int indexOf (const char* id) const { return processor->apvts.getParameter (id)->getParameterIndex(); }

    std::unique_ptr<ZePluginAudioProcessor> processor;
    HostRecorder recorder;
    std::vector<juce::File> slotFiles;
};

struct SwitchCase
{
    int action;
    const char* parameter;
};
} // namespace

TEST_F (StageActions, SwitchesTurnTheirParameterOverInOneGesture)
{
    const SwitchCase cases[] = { { 11, "isCompOn" }, { 12, "isOverdriveOn" }, { 13, "ch1orCh2" }, { 14, "isDelayOn" },
                                 { 15, "isReverbOn" }, { 16, "isChorusOn" }, { 17, "isPhaserOn" }, { 18, "isDynControlOn" } };

    for (const auto& c : cases)
    {
        for (int round = 0; round < 2; ++round)
        {
            const float before = value (c.parameter);
            const auto i = juce::String (indexOf (c.parameter));
            const auto after = before == 0.0f ? "1.0000" : "0.0000";
            recorder.events.clear();

            processor->performStageAction (c.action);

            EXPECT_EQ (value (c.parameter), before == 0.0f ? 1.0f : 0.0f) << c.parameter;
            EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin " + i, "set " + i + " " + after, "end " + i }))
                << c.parameter << " round " << round;
        }
    }
}

TEST_F (StageActions, SwitchingMarksThePresetModifiedButTheTunerPageDoesNot)
{
    processor->performStageAction (10);
    EXPECT_FALSE (processor->isPresetModified());
    processor->performStageAction (11);
    EXPECT_TRUE (processor->isPresetModified());
}

TEST_F (StageActions, TunerGoesToTheTunerPageAndBackToPageOne)
{
    const auto i = juce::String (indexOf ("fxVisible"));

    processor->visibleFxTab.store (3);
    harness::setParameter (*processor, "fxVisible", 3.0f);
    recorder.events.clear();

    processor->performStageAction (10);
    EXPECT_EQ (processor->visibleFxTab.load(), 0);
    EXPECT_EQ (value ("fxVisible"), 0.0f);

    processor->performStageAction (10);
    EXPECT_EQ (processor->visibleFxTab.load(), 1) << "page 1, not the page shown before";
    EXPECT_NEAR (value ("fxVisible"), 1.0f, 1e-5f);

    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin " + i, "set " + i + " 0.0000", "end " + i,
                                                             "begin " + i, "set " + i + " 0.3333", "end " + i }));
}

TEST_F (StageActions, SlotStepsWrapAndNeedASelectedSlot)
{
    processor->setActivePresetFile ({}, false, false);
    processor->performStageAction (8);
    processor->performStageAction (9);
    EXPECT_EQ (processor->currentSlot.load(), -1);
    EXPECT_EQ (processor->getActivePresetFile(), juce::File()) << "nothing selected, nothing loaded";

    processor->performStageAction (7);   // Slot 6
    EXPECT_EQ (processor->getActivePresetFile(), slotFiles[5]);
    processor->performStageAction (8);
    EXPECT_EQ (processor->currentSlot.load(), 0);
    EXPECT_EQ (processor->getActivePresetFile(), slotFiles[0]);
    processor->performStageAction (9);
    EXPECT_EQ (processor->currentSlot.load(), 5);
    processor->performStageAction (9);
    EXPECT_EQ (processor->currentSlot.load(), 4);
    EXPECT_EQ (processor->getActivePresetFile(), slotFiles[4]);

    // A preset chosen in the top bar clears the slot: the steps do nothing again.
    processor->setActivePresetFile (slotFiles[1], false, true);
    processor->performStageAction (8);
    EXPECT_EQ (processor->currentSlot.load(), -1);
    EXPECT_EQ (processor->getActivePresetFile(), slotFiles[1]);
}

TEST_F (StageActions, SceneActionsStepTheScene)
{
    processor->performStageAction (1);
    EXPECT_EQ (processor->currentScene.load(), 63);
    processor->performStageAction (0);
    processor->performStageAction (0);
    EXPECT_EQ (processor->currentScene.load(), 1);
}

TEST_F (StageActions, IndexesOutsideTheTableDoNothing)
{
    for (int index : { -1, 20, 1000 })
        processor->performStageAction (index);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (processor->currentScene.load(), 0);
}

//==================================================================================================
struct TapCase
{
    const char* name;
    std::vector<double> taps;   // clock readings in ms; the previous taps lie long before
    float expectedBpm;          // 80 (the default) when no tap sets a tempo
};

class TapTempo : public StageActions, public testing::WithParamInterface<TapCase>
{
};

TEST_P (TapTempo, SetsTheDelayTempo)
{
    const auto& c = GetParam();
    processor->delay.previousTapTime = 0.0;
    processor->delay.lastTapTime = 0.0;

    size_t next = 0;
    processor->tapTempoClock = [&] { return c.taps[next++]; };
    for (size_t i = 0; i < c.taps.size(); ++i)
        processor->performStageAction (19);

    EXPECT_NEAR (value ("delayBpm"), c.expectedBpm, 0.006f) << c.name;
    EXPECT_EQ (processor->delay.lastTapTime, c.taps.back());
    EXPECT_FALSE (std::isnan (value ("delayBpm")));
}

INSTANTIATE_TEST_SUITE_P (
    Taps, TapTempo,
    testing::Values (
        TapCase { "singleTapAfterPause", { 100000.0 }, 80.0f },
        TapCase { "twoTaps500msApart", { 100000.0, 100500.0 }, 120.0f },
        TapCase { "intervals500And480AreAveraged", { 100000.0, 100500.0, 100980.0 }, 122.5f },
        TapCase { "intervals500And1000AreNot", { 100000.0, 100500.0, 101500.0 }, 60.0f },
        TapCase { "pauseAfterATempoKeepsIt", { 100000.0, 100500.0, 102500.0 }, 120.0f },
        TapCase { "taps300msApartAreLimited", { 100000.0, 100300.0 }, 180.0f },
        TapCase { "taps1500msApartGiveTheSlowest", { 100000.0, 101500.0 }, 40.0f },
        TapCase { "twoTapsInOneMillisecond", { 100000.0, 100000.4 }, 180.0f },
        TapCase { "threeTapsAtOneInstant", { 100000.0, 100000.0, 100000.0 }, 180.0f }),
    [] (const testing::TestParamInfo<TapCase>& info) { return std::string (info.param.name); });

TEST_F (StageActions, TapIsOneGestureOnTheDelayTempo)
{
    processor->delay.lastTapTime = 1000.0;
    processor->tapTempoClock = [] { return 1500.0; };
    recorder.events.clear();
    processor->performStageAction (19);

    const auto i = juce::String (indexOf ("delayBpm"));
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin " + i, "set " + i + " 0.5714", "end " + i }));
    EXPECT_EQ (value ("isDelaySyncOn"), 1.0f) << "the tap writes the tempo whatever Sync holds";
}

//==================================================================================================
TEST_F (StageActions, ProgramsPerformTheirActionEveryTime)
{
    EXPECT_EQ (processor->getProgramName (3), "Slot 1");

    processor->setCurrentProgram (3);
    harness::runMessageLoop (20);
    EXPECT_EQ (processor->currentSlot.load(), 0);
    EXPECT_EQ (processor->getActivePresetFile(), slotFiles[0]);
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    processor->setActivePresetFile ({}, false, false);
    processor->setCurrentProgram (3);
    harness::runMessageLoop (20);
    EXPECT_EQ (processor->getActivePresetFile(), slotFiles[0]) << "the same program performs its action again";
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    processor->setCurrentProgram (14);
    harness::runMessageLoop (20);
    EXPECT_EQ (value ("ch1orCh2"), 1.0f);

    recorder.events.clear();
    for (int program : { 0, 21, -1, 99 })
        processor->setCurrentProgram (program);
    harness::runMessageLoop (20);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (processor->currentScene.load(), 0);
}

TEST_F (StageActions, ActionsFromOtherThreadsRunOnTheMessageThread)
{
    ThreadRecordingListener listener;
    processor->addStageModeListener (&listener);

    std::thread host ([this]
    {
        processor->setCurrentProgram (1);        // Next Scene
        processor->performStageAction (2);       // Slot 1, asked for directly
        processor->setCurrentProgram (12);      // Compressor
    });
    host.join();

    for (int i = 0; i < 100 && listener.calls.load() < 2; ++i)
        harness::runMessageLoop (10);

    EXPECT_EQ (listener.calls.load(), 2);
    EXPECT_EQ (listener.callsOffMessageThread.load(), 0);
    EXPECT_EQ (processor->currentScene.load(), 1);
    EXPECT_EQ (value ("isCompOn"), 1.0f);
    processor->removeStageModeListener (&listener);
}

//==================================================================================================
namespace
{
// What a host does around a program change, in the order it does it.
enum HostCall
{
    activates,       // prepareToPlay
    playsABlock,
    bypassesABlock,  // processBlockBypassed, as JUCE's VST3 wrapper calls it while the host bypasses
    choosesPrograms, // "Next Scene", then "Amp Ch"
    restores,        // the state saved with the second amplifier channel
    waits            // the program clock moves on by the replay window, and no block comes
};

struct ProgramOrderCase
{
    const char* name;
    std::vector<HostCall> calls;
    bool performed;
};
} // namespace

// A program the host replays as part of restoring a state leaves the state as saved; a program
// chosen at any other time performs, once: while the host plays, while it bypasses VARDO, and at
// an instance the host activated and never runs. "Next Scene" shows whether the program performed
// (the scene is no part of the state), "Amp Ch" whether the channel stayed as restored, and that
// it switched once. The calls come from the message thread and from a host thread of their own;
// a "Compressor" chosen afterwards, as a player would, marks the point by which an earlier
// program would have been performed (programs perform in the order they come). The program clock
// is the test's: it moves only where a case waits, and before the Compressor.
TEST (StagePrograms, AProgramReplayedWithARestoreIsNotPerformed)
{
    const ProgramOrderCase cases[] = {
        { "replayed before the restore, as a host opening a session does", { activates, choosesPrograms, restores, playsABlock }, false },
        { "replayed after the restore, before the first block", { activates, restores, choosesPrograms, playsABlock }, false },
        { "sent with a restore while the host plays", { activates, playsABlock, choosesPrograms, restores, playsABlock }, false },
        { "chosen while the host plays", { activates, playsABlock, choosesPrograms, playsABlock }, true },
        { "chosen before the host ever activated", { choosesPrograms }, true },
        { "chosen after activation, the first block following", { activates, choosesPrograms, playsABlock }, true },
        { "chosen after a restore while the host plays", { activates, playsABlock, restores, choosesPrograms, playsABlock }, true },
        { "chosen while the host bypasses from the first block", { activates, bypassesABlock, choosesPrograms, bypassesABlock }, true },
        { "chosen after activation, a bypassed block following", { activates, choosesPrograms, bypassesABlock }, true },
        { "chosen while bypassed after a session restore", { activates, restores, bypassesABlock, choosesPrograms, bypassesABlock }, true },
        { "replayed before the restore, then bypassed", { activates, choosesPrograms, restores, bypassesABlock }, false },
        { "replayed after the restore, then bypassed", { activates, restores, choosesPrograms, bypassesABlock }, false },
        { "chosen after activation, no block ever", { activates, choosesPrograms, waits }, true },
        { "chosen after a session restore, no block ever", { activates, restores, waits, choosesPrograms, waits }, true },
        { "replayed before the restore, no block ever", { activates, choosesPrograms, restores, waits }, false },
        { "replayed after the restore, no block ever", { activates, restores, choosesPrograms, waits }, false },
    };

    juce::MemoryBlock savedState;
    {
        ZePluginAudioProcessor source;
        harness::setParameter (source, "ch1orCh2", 1.0f);
        source.getStateInformation (savedState);
    }

    for (const auto& c : cases)
    {
        for (const bool onHostThread : { false, true })
        {
            const auto where = juce::String (c.name) + (onHostThread ? ", on a host thread" : ", on the message thread");
            ZePluginAudioProcessor processor;
            std::atomic<juce::uint32> now { 5000 };
            processor.programClock = [&now] { return now.load(); };
            harness::setParameter (processor, "ch1orCh2", 1.0f);
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer noMidi;

            const auto host = [&]
            {
                for (const auto call : c.calls)
                {
                    switch (call)
                    {
                        case activates: processor.prepareToPlay (48000.0, 256); break;
                        case playsABlock: buffer.clear(); harness::processBlock (processor, buffer); break;
                        case bypassesABlock: buffer.clear(); processor.processBlockBypassed (buffer, noMidi); break;
                        case choosesPrograms: processor.setCurrentProgram (1); processor.setCurrentProgram (14); break;
                        case restores: processor.setStateInformation (savedState.getData(), (int) savedState.getSize()); break;
                        case waits: now += ZeProgramQueue::replayWindowMs; break;
                    }
                }
            };
            if (onHostThread)
                std::thread (host).join();
            else
                host();

            now += ZeProgramQueue::replayWindowMs;
            processor.setCurrentProgram (12);
            now += ZeProgramQueue::replayWindowMs;
            for (int i = 0; i < 200 && processor.apvts.getRawParameterValue ("isCompOn")->load() == 0.0f; ++i)
                harness::runMessageLoop (10);

            ASSERT_EQ (processor.apvts.getRawParameterValue ("isCompOn")->load(), 1.0f) << where;
            EXPECT_EQ (processor.currentScene.load(), c.performed ? 1 : 0) << where;
            EXPECT_EQ (processor.apvts.getRawParameterValue ("ch1orCh2")->load(), c.performed ? 0.0f : 1.0f) << where;
        }
    }
}

// An instance the host activated and never runs: a program waits for a first block only for the
// replay window, then performs, once; a restore within the window still drops it, also when the
// message thread looks in between. The message thread's step is driven directly.
TEST (StagePrograms, AProgramWithoutAFirstBlockPerformsOnceItsWindowHasPassed)
{
    juce::MemoryBlock savedState;
    {
        ZePluginAudioProcessor source;
        source.getStateInformation (savedState);
    }

    ZePluginAudioProcessor processor;
    juce::uint32 now = 0xfffffc00u;   // the clock wraps on the way
    processor.programClock = [&now] { return now; };
    const auto channel = [&] { return processor.apvts.getRawParameterValue ("ch1orCh2")->load(); };

    processor.prepareToPlay (48000.0, 256);
    processor.setCurrentProgram (14);       // Amp Ch
    processor.messageThread.flush();
    now += ZeProgramQueue::replayWindowMs - 1;
    processor.messageThread.flush();
    EXPECT_EQ (channel(), 0.0f) << "within the window a restore may still follow";

    now += 1;
    processor.messageThread.flush();
    EXPECT_EQ (channel(), 1.0f);
    now += 10 * ZeProgramQueue::replayWindowMs;
    processor.messageThread.flush();
    processor.messageThread.flush();
    EXPECT_EQ (channel(), 1.0f) << "performed once";

    processor.prepareToPlay (48000.0, 256);
    processor.setCurrentProgram (1);        // Next Scene
    now += ZeProgramQueue::replayWindowMs / 2;
    processor.messageThread.flush();
    processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
    now += 10 * ZeProgramQueue::replayWindowMs;
    processor.messageThread.flush();
    EXPECT_EQ (processor.currentScene.load(), 0) << "the restore that followed the program won";
}
