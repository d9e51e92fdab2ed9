/*
 * Queues one action byte per offer on the ring declared with ZeOscHandoff and publishes each byte
 * with a release store of written.
 */
#include "processor/ZeOscHandoff.h"

bool ZeOscHandoff::offer (int action) noexcept
{
    if (action < 0 || action >= StageAction::count)
        return false;

    const auto next = written.load (std::memory_order_relaxed);
    // Full when capacity actions are unread: written 1030 against taken 6 is 1024, so the action
    // is counted as dropped.
    if (next - taken.load (std::memory_order_acquire) >= (juce::uint32) capacity)
    {
        dropped.fetch_add (1);
        return true;
    }

    slots[(size_t) (next & mask)] = (juce::uint8) action;
    written.store (next + 1, std::memory_order_release);
    return true;
}

int ZeOscHandoff::getNumPending() const noexcept
{
    return (int) (written.load (std::memory_order_acquire) - taken.load (std::memory_order_relaxed));
}
