#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Hands the MIDI events of a block from the audio thread to the message thread without locks or
// allocation. A block's events replace pending events that were not handled yet; events that
// arrive while the message thread walks the pending ones are dropped. Messages longer than three
// bytes (system exclusive) are not kept: no stage action maps to them.
class ZeMidiHandoff
{
public:
    static constexpr int capacity = 256;

    // Audio thread. Returns true when the block's events were taken; the caller then wakes the
    // message thread.
    bool offer (const juce::MidiBuffer& midi) noexcept;

    // Message thread. Calls handler (const juce::MidiMessage&) for every pending event in order;
    // returns the number of events handled.
    template <typename Handler>
    int handle (Handler&& handler)
    {
        int expected = ready;
        if (! state.compare_exchange_strong (expected, handling))
            return 0;

        const int count = numEvents;
        for (int i = 0; i < count; ++i)
        {
            const auto& e = events[(size_t) i];
            handler (juce::MidiMessage (e.bytes, e.size, e.samplePosition));
        }

        numEvents = 0;
        state.store (idle);
        return count;
    }

    bool isHandlingMidi() const noexcept { return state.load() == handling; }
    int getNumPending() const noexcept { return state.load() == ready ? numEvents : 0; }

    // Copies the pending events (tests).
    juce::MidiBuffer getPendingCopy() const;

private:
    struct Event
    {
        juce::uint8 bytes[3];
        int size;
        int samplePosition;
    };

    enum State { idle, filling, ready, handling };

    std::atomic<int> state { idle };
    std::array<Event, capacity> events {};
    int numEvents = 0;
};
