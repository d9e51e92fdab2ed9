// The MIDI hand-off from the audio thread to the message thread on its own: every message stage
// mode can act on arrives once and in order, whatever else flows and however seldom the message
// thread looks; what does not fit is counted.

#include "processor/ZeMidiHandoff.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : messages)
        midi.addEvent (m, position++);
    return midi;
}

juce::MidiMessage pc (int program) { return juce::MidiMessage::programChange (1, program); }

std::vector<juce::String> handled (ZeMidiHandoff& handoff)
{
    std::vector<juce::String> out;
    handoff.handle ([&] (const juce::MidiMessage& m) { out.push_back (juce::String::toHexString (m.getRawData(), m.getRawDataSize())); });
    return out;
}

juce::String hex (const juce::MidiMessage& m) { return juce::String::toHexString (m.getRawData(), m.getRawDataSize()); }
} // namespace

TEST (MidiHandoff, EveryBlockIsHandedOverInOrderWhenTheMessageThreadComes)
{
    ZeMidiHandoff handoff;
    EXPECT_TRUE (handoff.offer (events ({ pc (1), pc (2) })));
    EXPECT_FALSE (handoff.offer (juce::MidiBuffer()));
    EXPECT_TRUE (handoff.offer (events ({ pc (7) })));
    EXPECT_EQ (handoff.getNumPending(), 3);

    EXPECT_EQ (handled (handoff), (std::vector<juce::String> { hex (pc (1)), hex (pc (2)), hex (pc (7)) }));
    EXPECT_EQ (handoff.getNumPending(), 0);
    EXPECT_TRUE (handled (handoff).empty()) << "each message once";
}

// What a controller, a drum machine or a host sends beside the footswitch: only what an action
// can be mapped to is handed over, exactly as it came (a note on at velocity 0 stays one: the map
// reads it as a note off).
TEST (MidiHandoff, KeepsOnlyWhatStageModeCanActOn)
{
    const juce::uint8 sysex[] = { 0xf0, 0x7d, 0x01, 0x02, 0xf7 };
    const struct
    {
        juce::MidiMessage message;
        bool kept;
    } cases[] = {
        { pc (5), true },
        { juce::MidiMessage::controllerEvent (16, 11, 93), true },
        { juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100), true },
        { juce::MidiMessage::noteOn (3, 64, (juce::uint8) 0), true },
        { juce::MidiMessage::noteOff (3, 64, (juce::uint8) 40), true },
        { juce::MidiMessage::midiClock(), false },
        { juce::MidiMessage (0xfe), false },                        // active sensing
        { juce::MidiMessage::midiStart(), false },
        { juce::MidiMessage::midiStop(), false },
        { juce::MidiMessage::songPositionPointer (32), false },
        { juce::MidiMessage::quarterFrame (1, 5), false },
        { juce::MidiMessage::pitchWheel (1, 9000), false },
        { juce::MidiMessage::aftertouchChange (1, 60, 20), false },
        { juce::MidiMessage::channelPressureChange (1, 20), false },
        { juce::MidiMessage (sysex, (int) sizeof (sysex)), false },
    };

    for (const auto& c : cases)
    {
        ZeMidiHandoff handoff;
        EXPECT_EQ (handoff.offer (events ({ c.message })), c.kept) << hex (c.message);
        EXPECT_EQ (handled (handoff), c.kept ? std::vector<juce::String> { hex (c.message) } : std::vector<juce::String> {})
            << hex (c.message);
    }
}

// An audio thread's block arriving while the message thread is busy with the previous ones.
TEST (MidiHandoff, MessagesArrivingWhileHandlingWaitForTheNextCall)
{
    ZeMidiHandoff handoff;
    handoff.offer (events ({ pc (1) }));

    std::vector<int> first;
    handoff.handle ([&] (const juce::MidiMessage& m)
    {
        first.push_back (m.getProgramChangeNumber());
        EXPECT_TRUE (handoff.offer (events ({ pc (9) })));
    });

    EXPECT_EQ (first, std::vector<int> { 1 });
    EXPECT_EQ (handled (handoff), std::vector<juce::String> { hex (pc (9)) });
}

// A message thread away for longer than the ring holds: the newest messages are dropped, and
// counted once; the ring takes messages again as soon as it has room, across many wraps.
TEST (MidiHandoff, AFullRingCountsWhatItDropsAndKeepsOrderAcrossWraps)
{
    ZeMidiHandoff handoff;
    juce::MidiBuffer many;
    for (int i = 0; i < ZeMidiHandoff::capacity + 50; ++i)
        many.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), i);
    EXPECT_TRUE (handoff.offer (many));
    EXPECT_EQ (handoff.getNumPending(), ZeMidiHandoff::capacity);
    EXPECT_TRUE (handoff.offer (events ({ pc (3) }))) << "a drop is news for the message thread too";
    EXPECT_EQ (handoff.takeDropCount(), 51u);
    EXPECT_EQ (handoff.takeDropCount(), 0u);

    int value = 0;
    bool inOrder = true;
    EXPECT_EQ (handoff.handle ([&] (const juce::MidiMessage& m) { inOrder = inOrder && m.getControllerValue() == value++ % 128; }),
               ZeMidiHandoff::capacity);
    EXPECT_TRUE (inOrder);

    // Blocks of 1000 handled every third block: the positions wrap the ring many times.
    int sent = 0, received = 0;
    for (int block = 0; block < 60; ++block)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < 1000; ++i, ++sent)
            midi.addEvent (juce::MidiMessage::noteOn (1 + sent % 16, sent % 128, (juce::uint8) 1), i);
        handoff.offer (midi);
        if (block % 3 == 2)
            handoff.handle ([&] (const juce::MidiMessage& m)
            {
                inOrder = inOrder && m.getChannel() == 1 + received % 16 && m.getNoteNumber() == received % 128;
                ++received;
            });
    }
    EXPECT_EQ (received, sent);
    EXPECT_TRUE (inOrder);
    EXPECT_EQ (handoff.takeDropCount(), 0u);
}

TEST (MidiHandoff, ProcessBlockHandsEveryBlockToTheMessageThread)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    harness::processBlock (processor, buffer, events ({ pc (4), juce::MidiMessage::midiClock(), pc (5) }));
    harness::processBlock (processor, buffer, events ({ pc (6) }));
    EXPECT_EQ (processor.pendingMidi.getNumPending(), 3);

    harness::runMessageLoop (50);
    EXPECT_EQ (processor.pendingMidi.getNumPending(), 0);
}
