#pragma once

#include <atomic>

// A change asked for on one thread and carried out by the audio thread at the start of its next
// block: a switch-on reset, a filter design, a file hand-off. The requesting thread stores any
// single values it needs in atomics first, then calls request(); the audio thread calls
// consume() and, when it returns true, performs the change on its own state.
class ZeRequestFlag
{
public:
    void request() noexcept { flag.store (true, std::memory_order_release); }
    bool consume() noexcept { return flag.exchange (false, std::memory_order_acq_rel); }
    bool isPending() const noexcept { return flag.load (std::memory_order_acquire); }

private:
    std::atomic<bool> flag { false };
};
