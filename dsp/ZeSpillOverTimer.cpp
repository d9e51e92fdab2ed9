/*
 * Keeps the 15 s tail timer on the message thread in step with switch changes made on any thread.
 * startNextState gives each change a new number in the shared atomic, together with the spilling
 * flag. It then has followState run on the message thread: directly, through the owner's wake-up,
 * or through the AsyncUpdater. followState arms or stops the timer. timerCallback clears the flag
 * only if the state is still the one the timer was armed for.
 */
#include "dsp/ZeSpillOverTimer.h"

ZeSpillOverTimer::~ZeSpillOverTimer()
{
    // Drops any posted update so that it cannot run on a destroyed object.
    cancelPendingUpdate();
    stopTimer();
}

void ZeSpillOverTimer::switchedOn() noexcept
{
    startNextState (false);
}

void ZeSpillOverTimer::switchedOff (bool spillOverOn) noexcept
{
    if (spillOverOn)
        startNextState (true);
}

void ZeSpillOverTimer::startNextState (bool spilling) noexcept
{
    auto old = state.load (std::memory_order_relaxed);
    std::uint32_t next;
    // The change number is incremented and the flag is set in bit 0. For example, old 5 (change 2,
    // spilling) switched on gives 6 (change 3, not spilling).
    do
        next = (((old >> 1) + 1u) << 1) | (spilling ? 1u : 0u);
    while (! state.compare_exchange_weak (old, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (juce::MessageManager::existsAndIsCurrentThread())
        followState();
    else if (offThreadWakeUp != nullptr)
        offThreadWakeUp();
    else
        triggerAsyncUpdate();
}

void ZeSpillOverTimer::handleAsyncUpdate()
{
    followState();
}

void ZeSpillOverTimer::followState()
{
    const auto current = state.load (std::memory_order_acquire);
    if ((current & 1u) == 0)
    {
        armedState = current;
        stopTimer();
    }
    else if (current != armedState || ! isTimerRunning())
    {
        armedState = current;
        startTimer (tailMilliseconds);
    }
}

void ZeSpillOverTimer::timerCallback()
{
    stopTimer();

    // Only the tail this timer was started for ends; a newer switch change has its own update.
    auto expected = armedState;
    // The exchange fails if any switch change came after arming, which leaves the newer state
    // alone.
    if ((expected & 1u) != 0)
        state.compare_exchange_strong (expected, expected & ~1u, std::memory_order_acq_rel);
}
