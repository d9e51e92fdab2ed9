#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

// The 15 s tail of an echo stage that was switched off with spill-over on.
//
// Threads: the switch may change on any thread (the audio thread under host automation, a loader,
// the message thread). The spilling-over flag is an atomic the audio thread reads once per block;
// the timer is only ever started and stopped on the message thread. A change made elsewhere
// reaches it through the owner's wake-up, which must neither allocate nor lock (the processor's
// polled notifications); without one it is posted through the AsyncUpdater, whose pending message
// dies with this object.
//
// Every switch change gets a new number, kept in the same atomic as the flag, so a timer armed for
// an older tail can never end a newer one: when it fires after a newer switch-off whose message
// has not arrived yet, it leaves the flag alone and the posted update restarts the timer.
class ZeSpillOverTimer : public juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr int tailMilliseconds = 15000;

    ~ZeSpillOverTimer() override;

    // Switched on: any tail ends now and the timer stops.
    void switchedOn() noexcept;
    // Switched off: with spill-over on, the tail runs for 15 s from now (restarting a running
    // timer); without it nothing changes.
    void switchedOff (bool spillOverOn) noexcept;

    bool isSpillingOver() const noexcept { return (state.load (std::memory_order_acquire) & 1u) != 0; }

    // Message thread: the tail is over.
    void timerCallback() override;

    // Set before any switch can change. Called on the thread of a change made away from the
    // message thread, it must bring about a call of followSwitchChange() there.
    void setWakeUp (std::function<void()> wakeUp) { offThreadWakeUp = std::move (wakeUp); }
    // Message thread: starts or stops the timer for the latest switch change.
    void followSwitchChange() { followState(); }

private:
    void handleAsyncUpdate() override;
    void startNextState (bool spilling) noexcept;
    void followState();

    std::atomic<std::uint32_t> state { 0 }; // bit 0: spilling over; above: number of the change
    std::uint32_t armedState = 0;           // message thread only: the state the timer runs for
    std::function<void()> offThreadWakeUp;
};
