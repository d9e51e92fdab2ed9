#include "processor/ZeMidiHandoff.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
juce::MidiBuffer events (std::initializer_list<int> programs)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (int p : programs)
        midi.addEvent (juce::MidiMessage::programChange (1, p), position++);
    return midi;
}

std::vector<int> programsOf (const juce::MidiBuffer& midi)
{
    std::vector<int> out;
    for (const auto m : midi)
        out.push_back (m.getMessage().getProgramChangeNumber());
    return out;
}
} // namespace

TEST (MidiHandoff, LaterBlockReplacesUnhandledEvents)
{
    ZeMidiHandoff handoff;
    EXPECT_TRUE (handoff.offer (events ({ 1, 2 })));
    EXPECT_TRUE (handoff.offer (events ({ 7 })));
    EXPECT_EQ (programsOf (handoff.getPendingCopy()), std::vector<int> { 7 });

    std::vector<int> handled;
    EXPECT_EQ (handoff.handle ([&] (const juce::MidiMessage& m) { handled.push_back (m.getProgramChangeNumber()); }), 1);
    EXPECT_EQ (handled, std::vector<int> { 7 });
    EXPECT_EQ (handoff.getNumPending(), 0);
}

TEST (MidiHandoff, EmptyBlockKeepsPendingEvents)
{
    ZeMidiHandoff handoff;
    handoff.offer (events ({ 3 }));
    EXPECT_FALSE (handoff.offer (juce::MidiBuffer()));
    EXPECT_EQ (programsOf (handoff.getPendingCopy()), std::vector<int> { 3 });
}

TEST (MidiHandoff, EventsArrivingWhileHandlingAreDropped)
{
    ZeMidiHandoff handoff;
    handoff.offer (events ({ 1 }));

    bool offeredDuring = true;
    handoff.handle ([&] (const juce::MidiMessage&)
    {
        EXPECT_TRUE (handoff.isHandlingMidi());
        offeredDuring = handoff.offer (events ({ 9 }));
    });

    EXPECT_FALSE (offeredDuring);
    EXPECT_EQ (handoff.getNumPending(), 0);
    EXPECT_FALSE (handoff.isHandlingMidi());
}

TEST (MidiHandoff, LongMessagesAreNotKeptAndCapacityIsBounded)
{
    ZeMidiHandoff handoff;
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = { 0xf0, 0x7d, 0x01, 0x02, 0xf7 };
    midi.addEvent (sysex, 5, 0);
    EXPECT_FALSE (handoff.offer (midi));

    juce::MidiBuffer many;
    for (int i = 0; i < ZeMidiHandoff::capacity + 50; ++i)
        many.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), i);
    EXPECT_TRUE (handoff.offer (many));
    EXPECT_EQ (handoff.getNumPending(), ZeMidiHandoff::capacity);
}

TEST (MidiHandoff, ProcessBlockHandsEventsToTheMessageThread)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    harness::processBlock (processor, buffer, events ({ 4, 5 }));
    harness::processBlock (processor, buffer, events ({ 6 }));
    EXPECT_EQ (programsOf (processor.pendingMidi.getPendingCopy()), std::vector<int> { 6 });

    harness::runMessageLoop (50);
    EXPECT_EQ (processor.pendingMidi.getNumPending(), 0);
}
