#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// Host program changes on their way to the message thread, and the rule that tells a program the
// player chose from one that the host sends again as part of restoring a state.
//
// A program performs a stage action; it is no state. A host that remembers the last program and
// sends it again while it restores a session would change the sound that was saved. What a host
// does when it opens a session (Ardour 7.3): it activates each new instance (prepareToPlay), sends
// the program it remembers through the program-change parameter, then restores the state, all in
// one go on its own thread and before the instance's first audio block. A program that the player
// or a controller chooses arrives while the host plays blocks, or before the host ever prepared
// the plug-in.
//
// - push(): any thread, the audio thread included. Returns false when the program is dropped.
// - restoring(): at the start of a host state restore. Every program not yet taken belongs to the
//   state being replaced and is dropped. While programs wait for the first block, every program
//   that follows the restore until that block is dropped too (a host may send it after the state
//   rather than before).
// - prepared(): prepareToPlay. Programs wait for the first block after it.
// - blockProcessed(): the audio thread, every block. True once, at the first block after
//   prepared(), when programs are waiting: the caller then wakes the message thread.
// - pop(): the message thread. The next action to perform, or -1 when none is ready.
//
// No lock and no allocation on any side. One thread pushes at a time (a host's program changes
// come from one thread at a time); at most `capacity` programs wait, later ones are dropped.
class ZeProgramQueue
{
public:
    static constexpr int capacity = 64;

    bool push (int action) noexcept;
    void restoring() noexcept;
    void prepared() noexcept;
    bool blockProcessed() noexcept;
    int pop() noexcept;

private:
    struct Entry
    {
        int action;
        juce::uint32 restore;
    };

    juce::AbstractFifo fifo { capacity };
    std::array<Entry, capacity> entries {};
    // Counts the restores; a program queued before the latest one is dropped when taken.
    std::atomic<juce::uint32> restores { 0 };
    std::atomic<bool> waitingForFirstBlock { false };
    std::atomic<bool> restoredWhileWaiting { false };
};
