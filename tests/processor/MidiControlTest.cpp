// MIDI performing stage actions and MIDI learn, end to end: events enter through processBlock and
// are handled on the message loop.

#include "StageTestFiles.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace stagefiles;

namespace
{
juce::MidiBuffer block (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : messages)
        midi.addEvent (m, position++);
    return midi;
}

juce::MidiMessage pc (int channel, int program) { return juce::MidiMessage::programChange (channel, program); }

class MidiControl : public testing::Test
{
protected:
    void SetUp() override
    {
        clearUserFolder();
        writeStageMode ([] (juce::var& d)
        {
            member (d, "MIDI").setProperty ("delay", "CC OFF 64");    // the note off of the tap-tempo note
            member (d, "MIDI").setProperty ("reverb", "CC CTRL 7");
            member (d, "MIDI").setProperty ("chorus", "PC 5");        // also on "slot_3": the slot wins
            // Slots select without loading: the factory presets may be installed, and their
            // settings are not what these tests look at.
            for (int m = 0; m < 6; ++m)
                StageModeFile::getScene (d, 0)->setProperty (StageModeFile::slotPresetKey (m), "");
        });
        processor = std::make_unique<ZePluginAudioProcessor>();
        processor->prepareToPlay (48000.0, 64);
        buffer.clear();
    }

    void send (const juce::MidiBuffer& midi) { harness::processBlock (*processor, buffer, midi); }
    void handle() { harness::runMessageLoop (30); }
    bool isOn (const char* id) const { return processor->apvts.getRawParameterValue (id)->load() != 0.0f; }
    juce::String fileText (const char* key) const
    {
        return member (StageModeFile::parse (stageModeFile().loadFileAsString()), "MIDI").getProperty (key).toString();
    }

    std::unique_ptr<ZePluginAudioProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, 64 };
};

// Calls processBlock from inside the handling of the previous events, as an audio thread would
// while the message thread is busy with them.
struct BlockDuringHandling : ZePluginAudioProcessor::StageModeListener
{
    BlockDuringHandling (ZePluginAudioProcessor& p, juce::AudioBuffer<float>& a, juce::MidiBuffer m)
        : processor (p), audio (a), midi (std::move (m))
    {
    }

    void stageModeChanged() override
    {
        if (midi.getNumEvents() > 0)
            harness::processBlock (processor, audio, std::exchange (midi, {}));
    }

    ZePluginAudioProcessor& processor;
    juce::AudioBuffer<float>& audio;
    juce::MidiBuffer midi;
};
} // namespace

TEST_F (MidiControl, MappedMessagesPerformTheirActionOnAnyChannel)
{
    send (block ({ pc (1, 12) }));      // "PC 12": Compressor
    handle();
    EXPECT_TRUE (isOn ("isCompOn"));

    send (block ({ pc (16, 12) }));
    handle();
    EXPECT_FALSE (isOn ("isCompOn"));

    send (block ({ juce::MidiMessage::controllerEvent (3, 7, 0) }));   // any value, 0 too
    handle();
    EXPECT_TRUE (isOn ("isReverbOn"));

    send (block ({ pc (1, 5) }));       // "PC 5" twice: the lower index (Slot 3) only
    handle();
    EXPECT_EQ (processor->currentSlot.load(), 2);
    EXPECT_FALSE (isOn ("isChorusOn"));
}

TEST_F (MidiControl, NoteOffAndVelocityZeroAreTheSameAndNeverANoteOn)
{
    processor->tapTempoClock = [] { return 0.0; };
    send (block ({ juce::MidiMessage::noteOff (1, 64) }));
    handle();
    EXPECT_TRUE (isOn ("isDelayOn"));
    EXPECT_NE (processor->delay.lastTapTime, 0.0) << "a note off does not tap";

    send (block ({ juce::MidiMessage::noteOn (2, 64, (juce::uint8) 0) }));
    handle();
    EXPECT_FALSE (isOn ("isDelayOn"));

    send (block ({ juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100) }));   // the tap tempo
    handle();
    EXPECT_FALSE (isOn ("isDelayOn"));
    EXPECT_EQ (processor->delay.lastTapTime, 0.0) << "the note on tapped";
}

TEST_F (MidiControl, EveryBlockBeforeTheMessageThreadRunsIsHandled)
{
    send (block ({ pc (1, 12) }));    // Compressor
    send (block ({ pc (1, 13) }));    // Overdrive
    send (juce::MidiBuffer());
    handle();
    EXPECT_TRUE (isOn ("isCompOn"));
    EXPECT_TRUE (isOn ("isOverdriveOn"));
}

// JUCE's VST3 wrapper runs processBlockBypassed in place of processBlock while the host bypasses.
TEST_F (MidiControl, MessagesActWhileTheHostBypasses)
{
    auto midi = block ({ juce::MidiMessage::midiClock(), pc (1, 12) });
    processor->processBlockBypassed (buffer, midi);
    handle();
    EXPECT_TRUE (isOn ("isCompOn"));
}

TEST_F (MidiControl, EventsArrivingWhileHandlingAreHandledNext)
{
    BlockDuringHandling during (*processor, buffer, block ({ pc (1, 12) }));
    processor->addStageModeListener (&during);

    send (block ({ pc (1, 1) }));     // Next Scene: the listener sends Compressor meanwhile
    handle();
    EXPECT_EQ (processor->currentScene.load(), 1);
    EXPECT_TRUE (isOn ("isCompOn"));
    EXPECT_EQ (processor->pendingMidi.getNumPending(), 0);
    processor->removeStageModeListener (&during);
}

namespace
{
// Where stage mode stands after each scene or slot change.
struct StageLog : ZePluginAudioProcessor::StageModeListener
{
    explicit StageLog (ZePluginAudioProcessor& p) : processor (p) {}
    void stageModeChanged() override { steps.push_back ({ processor.currentScene.load(), processor.currentSlot.load() }); }

    ZePluginAudioProcessor& processor;
    std::vector<std::pair<int, int>> steps;
};

// Counts the changes of one parameter.
struct ChangeCounter : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged (const juce::String&, float) override { ++changes; }
    int changes = 0;
};
} // namespace

// Ten seconds at 48 kHz in 128-sample blocks, as a player on stage sends them: an expression
// pedal's controller 11 every 10 ms, a 120 BPM clock, active sensing, and every 250 ms a press:
// Next Scene (program change 1), a slot (program changes 3 to 8) or a footswitch learned as
// controller 20 for the amplifier channel. The message thread looks only every 700 ms. Every
// press acts exactly once, in the order pressed.
TEST_F (MidiControl, EveryPressActsOnceAmongPedalAndClockTrafficWhileTheMessageThreadIsSlow)
{
    writeStageMode ([] (juce::var& d)
    {
        member (d, "MIDI").setProperty ("amp_ch", "CC CTRL 20");
        // No slot loads a preset, which would set the amplifier channel too.
        for (int scene = 0; scene < StageModeFile::sceneCount; ++scene)
            for (int m = 0; m < 6; ++m)
                StageModeFile::getScene (d, scene)->setProperty (StageModeFile::slotPresetKey (m), "");
    });
    processor = std::make_unique<ZePluginAudioProcessor>();
    processor->prepareToPlay (48000.0, 128);
    StageLog log (*processor);
    processor->addStageModeListener (&log);
    ChangeCounter channel;
    processor->apvts.addParameterListener ("ch1orCh2", &channel);

    constexpr int rate = 48000, blockSize = 128, seconds = 10;
    const auto every = [] (int samples, int phase) { return [=] (int t) { return t % samples == phase; }; };
    const auto pedalTick = every (rate / 100, 0), clockTick = every (rate / 48, 17), sensingTick = every (rate * 3 / 10, 5);
    const auto pressTick = every (rate / 4, 333);

    std::vector<std::pair<int, int>> expected;
    int scene = 0, slot = -1, presses = 0, ampPresses = 0;
    juce::AudioBuffer<float> audio (2, blockSize);

    for (int start = 0; start < rate * seconds; start += blockSize)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < blockSize; ++i)
        {
            const int t = start + i;
            if (pedalTick (t))
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, (t / 480) % 128), i);
            if (clockTick (t))
                midi.addEvent (juce::MidiMessage::midiClock(), i);
            if (sensingTick (t))
                midi.addEvent (juce::MidiMessage (0xfe), i);
            if (pressTick (t))
            {
                const int kind = presses++ % 3;
                if (kind == 0)
                {
                    midi.addEvent (pc (1, 1), i);
                    expected.push_back ({ scene = (scene + 1) % 64, slot = -1 });
                }
                else if (kind == 1)
                {
                    const int s = (presses / 3) % 6;
                    midi.addEvent (pc (1, 3 + s), i);
                    expected.push_back ({ scene, slot = s });
                }
                else
                {
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), i);
                    ++ampPresses;
                }
            }
        }

        audio.clear();
        send (midi);
        if ((start / blockSize) % 262 == 261)
            processor->messageThread.flush();
    }
    processor->messageThread.flush();

    EXPECT_EQ (presses, 40);
    EXPECT_EQ (log.steps, expected);
    EXPECT_EQ (channel.changes, ampPresses);
    EXPECT_EQ (processor->pendingMidi.takeDropCount(), 0u);

    processor->apvts.removeParameterListener ("ch1orCh2", &channel);
    processor->removeStageModeListener (&log);
}

TEST_F (MidiControl, LearningAClashingMessageMovesTheOtherActionAndWritesBoth)
{
    processor->midiLearnActionIndex.store (10);           // Tuner
    send (block ({ pc (1, 3) }));                          // "PC 3", Slot 1's until now
    handle();

    EXPECT_EQ (processor->midiLearnActionIndex.load(), -1);
    EXPECT_EQ (processor->midiMap.getMappingText (10, true), "PC 3");
    EXPECT_EQ (processor->midiMap.getMappingText (2, true), "PC 20");   // highest program number was 19
    EXPECT_EQ (fileText ("tuner"), "PC 3");
    EXPECT_EQ (fileText ("slot_1"), "PC 20");
    EXPECT_EQ (processor->visibleFxTab.load(), 1) << "the learned message performs nothing";

    send (block ({ pc (1, 3) }));
    handle();
    EXPECT_EQ (processor->visibleFxTab.load(), 0) << "from now on it performs the tuner";

    // The new texts come back the same way at the next start.
    processor.reset();
    processor = std::make_unique<ZePluginAudioProcessor>();
    EXPECT_EQ (processor->midiMap.getMappingText (10, true), "PC 3");
    EXPECT_EQ (processor->midiMap.getMappingText (2, true), "PC 20");
}

TEST_F (MidiControl, LearningTheSameMessageChangesNothingButWritesTheFile)
{
    stageModeFile().deleteFile();
    processor->midiLearnActionIndex.store (11);
    send (block ({ pc (1, 12) }));
    handle();
    EXPECT_EQ (processor->midiMap.getMappingText (11, true), "PC 12");
    EXPECT_EQ (fileText ("compressor"), "PC 12");
    EXPECT_FALSE (isOn ("isCompOn"));
}

// A drum machine or the host sends clock while the player clicks LEARN: learning waits through
// every message no action can be mapped to, writes nothing meanwhile, and takes the next one that
// can be mapped.
TEST_F (MidiControl, LearningWaitsThroughClockAndTakesTheNextMappableMessage)
{
    const juce::uint8 sysex[] = { 0xf0, 0x7d, 0x01, 0xf7 };
    const juce::MidiMessage unmappable[] = { juce::MidiMessage::midiClock(), juce::MidiMessage (0xfe),
                                             juce::MidiMessage::midiStart(), juce::MidiMessage::pitchWheel (1, 9000),
                                             juce::MidiMessage::channelPressureChange (1, 30),
                                             juce::MidiMessage (sysex, (int) sizeof (sysex)) };
    const auto before = bytesOf (stageModeFile());
    const auto mapBefore = processor->midiMap.numbers;
    processor->midiLearnActionIndex.store (13);             // Amp Ch

    for (const auto& message : unmappable)
    {
        send (block ({ juce::MidiMessage::midiClock(), message, juce::MidiMessage::midiClock() }));
        handle();
        EXPECT_EQ (processor->midiLearnActionIndex.load(), 13) << juce::String::toHexString (message.getRawData(), message.getRawDataSize());
    }
    EXPECT_EQ (processor->midiMap.numbers, mapBefore);
    EXPECT_TRUE (sameBytes (bytesOf (stageModeFile()), before)) << "nothing written while learning waits";

    send (block ({ juce::MidiMessage::midiClock(), juce::MidiMessage::controllerEvent (1, 20, 127),
                   juce::MidiMessage::midiClock(), pc (1, 12) }));   // the program change after it is ordinary again
    handle();
    EXPECT_EQ (processor->midiLearnActionIndex.load(), -1);
    EXPECT_EQ (processor->midiMap.getMappingText (13, true), "CC CTRL 20");
    EXPECT_EQ (fileText ("amp_ch"), "CC CTRL 20");
    EXPECT_TRUE (isOn ("isCompOn"));
}

TEST_F (MidiControl, NoteOnIsLearnedAndTheNoteOffAfterItIsOrdinary)
{
    processor->midiLearnActionIndex.store (11);        // Compressor
    send (block ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), juce::MidiMessage::noteOff (1, 64) }));
    handle();

    EXPECT_EQ (processor->midiMap.getMappingText (11, true), "CC ON 64");
    EXPECT_EQ (processor->midiMap.getMappingText (19, true), "CC ON 65") << "Tap Tempo had the note";
    EXPECT_EQ (fileText ("compressor"), "CC ON 64");
    EXPECT_EQ (fileText ("tap_tempo"), "CC ON 65");
    EXPECT_FALSE (isOn ("isCompOn"));
    EXPECT_TRUE (isOn ("isDelayOn")) << "the note off performed its own action";
}

TEST_F (MidiControl, LearnIndexOutsideTheTableIsDropped)
{
    const auto before = bytesOf (stageModeFile());
    processor->midiLearnActionIndex.store (42);
    send (block ({ pc (1, 12) }));
    handle();
    EXPECT_EQ (processor->midiLearnActionIndex.load(), -1);
    EXPECT_EQ (bytesOf (stageModeFile()), before);
    EXPECT_FALSE (isOn ("isCompOn"));
}

TEST_F (MidiControl, EntryWithoutKindIsNotLearnedOverWithAnEmptyText)
{
    writeStageMode ([] (juce::var& d) { member (d, "MIDI").setProperty ("tuner", "PC"); });
    processor.reset();
    processor = std::make_unique<ZePluginAudioProcessor>();

    EXPECT_EQ (processor->midiMap.getMappingText (10, false), "");
    processor->assignLearnedMidi (juce::MidiMessage::midiStart(), 10);   // a message of no kind
    EXPECT_EQ (fileText ("tuner"), "PC") << "the player's text stays";
}
