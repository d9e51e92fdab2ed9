#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// The newest of a series of values that one thread writes and another takes, without a lock and
// without allocation on either side. Three slots: the writer fills its own slot and swaps it with
// the shared one, marking it fresh; the reader swaps its own slot with the shared one when that is
// fresh. A value written twice before the reader looks is replaced, never torn.
//
// Writer: one thread at a time (callers on several threads serialise themselves). Reader: one
// thread at a time. Whatever the reader moves out of its slot stays moved-out until the writer
// gets that slot back and overwrites it, so freeing old contents happens on the writer's thread.
template <typename Value>
class ZeTripleBuffer
{
public:
    // Writer side: fill this slot, then publish().
    Value& writeSlot() noexcept { return slots[(std::size_t) writeIndex]; }

    void publish() noexcept
    {
        const int previous = shared.exchange (writeIndex | freshBit, std::memory_order_acq_rel);
        writeIndex = previous & indexMask;
    }

    // Reader side: the newest published value, or nullptr when nothing new was published since the
    // last call. The value stays the reader's until its next call.
    Value* takeLatest() noexcept
    {
        if ((shared.load (std::memory_order_relaxed) & freshBit) == 0)
            return nullptr;

        const int previous = shared.exchange (readIndex, std::memory_order_acq_rel);
        readIndex = previous & indexMask;
        return &slots[(std::size_t) readIndex];
    }

    // Any thread.
    bool hasFresh() const noexcept { return (shared.load (std::memory_order_acquire) & freshBit) != 0; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshBit = 4;

    std::array<Value, 3> slots {};
    std::atomic<int> shared { 1 };
    int writeIndex = 0;
    int readIndex = 2;
};
