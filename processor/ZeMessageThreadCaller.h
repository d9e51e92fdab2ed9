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
// - notify(): for fixed notifications registered up front; lock-free and allocation-free on the
//   calling side, coalesced until the message thread has run the handler. Safe on the audio
//   thread.
class ZeMessageThreadCaller : private juce::AsyncUpdater
{
public:
    ZeMessageThreadCaller();
    ~ZeMessageThreadCaller() override;

    void call (std::function<void()> work);

    // Registers a handler before any thread can notify it; returns its index (at most 32).
    int addNotification (std::function<void()> handler);
    void notify (int index) noexcept;

    // Runs every pending notification now (message thread only; used by tests and shutdown).
    void flush();

private:
    void handleAsyncUpdate() override;

    std::shared_ptr<std::atomic<bool>> alive;
    std::vector<std::function<void()>> handlers;
    std::atomic<juce::uint32> pending { 0 };
};
