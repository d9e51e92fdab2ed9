#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Hands the MIDI messages stage mode can act on (program changes, controllers, notes on and off)
// from the audio thread to the message thread: a ring of fixed size with one writer and one
// reader, without locks or allocation. Every such message of every block is handled once, in the
// order it came, however seldom the message thread looks. Messages no stage action maps (clock,
// active sensing, pitch bend, aftertouch, system and system-exclusive messages) are not kept: a
// drum machine's clock must neither crowd out a footswitch nor be learned.
//
// - offer(): the audio thread, every block (one thread at a time).
// - handle(), takeDropCount(), getNumPending(), getPendingCopy(): the message thread.
//
// When the message thread has not kept up and the ring is full, the newest messages are dropped
// and counted; the message thread takes the count and tells the player.
class ZeMidiHandoff
{
public:
    // Messages, not blocks. A DIN cable carries at most about 1000 three-byte messages a second
    // and a controller's pedal sends a few hundred at the fastest: this is eight seconds of a full
    // cable, minutes of a moving pedal, far longer than a host's message thread stays away while
    // its audio runs. 32 KB per instance.
    static constexpr int capacity = 8192;

    // Audio thread. Queues the block's stage messages in order. True when the message thread has
    // something new to do (messages queued, or dropped): the caller then wakes it.
    bool offer (const juce::MidiBuffer& midi) noexcept;

    // Message thread. Calls handler (const juce::MidiMessage&) for every message queued before the
    // call, in order; messages queued meanwhile wait for the next call. Returns the number handled.
    template <typename Handler>
    int handle (Handler&& handler)
    {
        const auto end = written.load (std::memory_order_acquire);
        auto next = taken.load (std::memory_order_relaxed);
        int count = 0;

        for (; next != end; ++count)
        {
            const auto message = messageAt (next);
            // The slot is free for the writer before the handler runs: a slow action (a preset
            // load) does not keep the ring fuller than it is.
            taken.store (++next, std::memory_order_release);
            handler (message);
        }

        return count;
    }

    // Message thread. The messages dropped since the last call, because the ring was full.
    juce::uint32 takeDropCount() noexcept { return dropped.exchange (0); }

    int getNumPending() const noexcept;

    // The queued messages, not taken (tests).
    juce::MidiBuffer getPendingCopy() const;

private:
    struct Slot
    {
        juce::uint8 bytes[3];
    };

    juce::MidiMessage messageAt (juce::uint32 position) const noexcept;

    static constexpr juce::uint32 mask = capacity - 1;
    static_assert ((capacity & (capacity - 1)) == 0, "positions wrap by a mask");

    std::array<Slot, capacity> slots {};
    // Counts of messages written and taken since construction; they wrap together.
    std::atomic<juce::uint32> written { 0 };
    std::atomic<juce::uint32> taken { 0 };
    std::atomic<juce::uint32> dropped { 0 };
};
