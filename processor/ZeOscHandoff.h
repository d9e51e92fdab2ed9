#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "processor/StageAction.h"

// Hands the stage actions that OSC messages pick from the receiving thread to the message thread:
// a ring of fixed size with one writer and one reader, without locks or allocation. However fast
// datagrams come, the message thread takes everything waiting in one call, and what waits never
// takes more memory than the ring.
//
// - offer(): the receiving thread (one thread at a time).
// - take(), takeDropCount(), getNumPending(), getNumDropped(): the message thread.
//
// take() hands each action waiting over once, with the number of its copies, in the order of
// their last copies: a controller that repeats a message, or several that send at once, cost the
// message thread one action each however many copies came. What the copies amount to is the
// caller's to decide.
//
// When the message thread has not kept up and the ring is full, the newest actions are dropped
// and counted; the message thread takes the count and tells the player.
class ZeOscHandoff
{
public:
    // Actions, not datagrams that name none (those never get here). A player presses a few
    // switches a second and a show controller sends a scene's worth at once: this holds minutes
    // of the first and dozens of the second while a host keeps its message thread busy. 1 KB.
    static constexpr int capacity = 1024;

    // Receiving thread. Queues the action (0 to StageAction::count - 1; others are ignored). True
    // when the message thread has something new to do (the action queued, or dropped): the caller
    // then wakes it.
    bool offer (int action) noexcept;

    // Message thread. Calls handler (int action, int copies) once for every action queued before
    // the call, in the order of each action's last copy; actions queued meanwhile wait for the
    // next call. Returns the number of copies taken.
    template <typename Handler>
    int take (Handler&& handler)
    {
        const auto end = written.load (std::memory_order_acquire);
        auto next = taken.load (std::memory_order_relaxed);

        std::array<int, StageAction::count> copies {}, lastCopy {};
        int count = 0;
        for (; next != end; ++next, ++count)
        {
            const auto action = slots[(size_t) (next & mask)];
            ++copies[action];
            lastCopy[action] = count;
        }

        // The ring is free for the writer before any action runs: a slow one (a preset load)
        // does not keep it fuller than it is.
        taken.store (end, std::memory_order_release);

        std::array<int, StageAction::count> order {};
        int distinct = 0;
        for (int action = 0; action < StageAction::count; ++action)
            if (copies[(size_t) action] > 0)
                order[(size_t) distinct++] = action;
        std::sort (order.begin(), order.begin() + distinct,
                   [&lastCopy] (int a, int b) { return lastCopy[(size_t) a] < lastCopy[(size_t) b]; });

        for (int i = 0; i < distinct; ++i)
            handler (order[(size_t) i], copies[(size_t) order[(size_t) i]]);

        return count;
    }

    // Message thread. The actions dropped since the last call, because the ring was full.
    juce::uint32 takeDropCount() noexcept { return dropped.exchange (0); }

    int getNumPending() const noexcept;
    // The actions dropped and not yet taken by takeDropCount (tests).
    juce::uint32 getNumDropped() const noexcept { return dropped.load(); }

private:
    static constexpr juce::uint32 mask = capacity - 1;
    static_assert ((capacity & (capacity - 1)) == 0, "positions wrap by a mask");
    static_assert (StageAction::count <= 256, "an action fits a byte");

    std::array<juce::uint8, capacity> slots {};
    // Counts of actions written and taken since construction; they wrap together.
    std::atomic<juce::uint32> written { 0 };
    std::atomic<juce::uint32> taken { 0 };
    std::atomic<juce::uint32> dropped { 0 };
};
