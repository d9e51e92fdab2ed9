#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>

// Host program changes on their way to the message thread, and the rule that tells a program the
// player chose from one that the host sends again as part of restoring a state.
//
// A program performs a stage action; it is no state. A host that remembers the last program and
// sends it again while it restores a session would change the sound that was saved. What a host
// does when it opens a session (Ardour 7.3): it activates each new instance (prepareToPlay), sends
// the program it remembers through the program-change parameter, then restores the state, all in
// one go on its own thread and before the instance's first audio block. A program that the player
// or a controller chooses arrives while the host runs blocks (bypassed ones too), before the host
// ever prepared the plug-in, or some time after it prepared the plug-in without running a block
// (an insert that is switched off).
//
// - push(): any thread, the audio thread included. Returns false when the program is dropped.
// - restoring(): at the start of a host state restore. Every program not yet taken belongs to the
//   state being replaced and is dropped. While programs wait for the first block, every program
//   that follows the restore within `replayWindowMs` is dropped too (a host may send it after the
//   state rather than before).
// - prepared(): prepareToPlay. Programs wait for the first block after it, or until they have
//   waited `replayWindowMs` without a restore.
// - blockProcessed(): the audio thread, every block, bypassed or not. True once, at the first
//   block after prepared(), when programs are waiting: the caller then wakes the message thread.
// - pop(): the message thread. The next action to perform, or -1 when none is ready.
// - isWaiting(): the message thread. True while programs wait that pop() will give later without
//   a block: the caller looks again after a while.
//
// No lock and no allocation on any side. One thread pushes at a time (a host's program changes
// come from one thread at a time); at most `capacity` programs wait, later ones are dropped. The
// clock (milliseconds, wrapping) is read on every thread that calls in: it must be as safe.
class ZeProgramQueue
{
public:
    static constexpr int capacity = 64;
    // How long a program chosen after prepareToPlay waits for the first block before it counts as
    // the player's: far longer than a host takes between sending a program and the state that
    // goes with it in the same go, and short enough for a player at a switched-off insert.
    static constexpr juce::uint32 replayWindowMs = 1000;

    explicit ZeProgramQueue (std::function<juce::uint32()> clock);

    bool push (int action) noexcept;
    void restoring() noexcept;
    void prepared() noexcept;
    bool blockProcessed() noexcept;
    int pop() noexcept;
    bool isWaiting() const noexcept;

private:
    struct Entry
    {
        int action;
        juce::uint32 restore;
        juce::uint32 pushedAt;
    };

    bool isInReplayWindow (juce::uint32 since) const noexcept;

    const std::function<juce::uint32()> clock;
    juce::AbstractFifo fifo { capacity };
    std::array<Entry, capacity> entries {};
    // Counts the restores; a program queued before the latest one is dropped when taken.
    std::atomic<juce::uint32> restores { 0 };
    std::atomic<juce::uint32> lastRestoreAt { 0 };
    std::atomic<bool> waitingForFirstBlock { false };
    std::atomic<bool> restoredWhileWaiting { false };
};
