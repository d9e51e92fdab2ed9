#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The one road from the processor into the editor and its listeners: whatever thread a call
// starts on, the work runs on the message thread.
//
// - call(): runs now when already on the message thread, else posts the work. Posting allocates,
//   so call() is for the message thread, host threads and loaders, never the audio thread.
// - notify(): for fixed notifications registered up front; coalesced until the message thread has
//   run the handler. On the message thread it runs the handler at once. From any other thread it
//   only sets a bit that a timer on the message thread polls: posting a message from there is not
//   an option, since the framework's message queue takes a lock and allocates whenever it was
//   empty. Safe on the audio thread.
// - notifyLater(): the same, but deferred also on the message thread (where it posts).
// - notifyAtNextPoll(): only sets the bit, on every thread: the handler runs at the next poll, for
//   work that waits a while without keeping the message loop spinning.
class ZeMessageThreadCaller : private juce::AsyncUpdater,
                              private juce::Timer
{
public:
    // How often the message thread looks for notifications from other threads.
    static constexpr int pollIntervalMs = 5;

    ZeMessageThreadCaller();
    ~ZeMessageThreadCaller() override;

    void call (std::function<void()> work);

    // Registers a handler before any thread can notify it; returns its index (at most 32).
    int addNotification (std::function<void()> handler);
    void notify (int index) noexcept;
    void notifyLater (int index) noexcept;
    void notifyAtNextPoll (int index) noexcept { setPending (index); }

    // Runs every pending notification now (message thread only; used by tests and shutdown).
    void flush();

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    bool setPending (int index) noexcept;
    void runPending();

    std::shared_ptr<std::atomic<bool>> alive;
    std::vector<std::function<void()>> handlers;
    std::atomic<juce::uint32> pending { 0 };
};
