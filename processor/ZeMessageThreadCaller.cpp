/*
 * Runs work on the message thread. call posts a closure. Up to 32 handlers get indexes, and any
 * thread may set their pending bits. A polling timer, an async update or flush then runs them. A
 * shared alive flag keeps posted closures from touching a destroyed caller.
 */
#include "processor/ZeMessageThreadCaller.h"

ZeMessageThreadCaller::ZeMessageThreadCaller()
    : alive (std::make_shared<std::atomic<bool>> (true))
{
    // Room for the 32 handlers a 32-bit pending mask can name, so adding them never moves the
    // vector.
    handlers.reserve (32);

    // Timers start on the message thread only.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        startTimer (pollIntervalMs);
    }
    else
    {
        // The token decides, not this: a caller destroyed before the posted start leaves it false,
        // and no timer starts.
        juce::MessageManager::callAsync ([this, token = alive]
        {
            if (token->load())
                startTimer (pollIntervalMs);
        });
    }
}

ZeMessageThreadCaller::~ZeMessageThreadCaller()
{
    // Cleared first, so closures already posted by call or the constructor do nothing.
    alive->store (false);
    stopTimer();
    cancelPendingUpdate();
}

void ZeMessageThreadCaller::call (std::function<void()> work)
{
    if (work == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work();
        return;
    }

    juce::MessageManager::callAsync ([token = alive, work = std::move (work)]
    {
        if (token->load())
            work();
    });
}

int ZeMessageThreadCaller::addNotification (std::function<void()> handler)
{
    jassert (handlers.size() < 32);
    handlers.push_back (std::move (handler));
    return static_cast<int> (handlers.size()) - 1;
}

bool ZeMessageThreadCaller::setPending (int index) noexcept
{
    if (index < 0 || index >= static_cast<int> (handlers.size()))
        return false;

    // Index 3 sets bit 8; notifications repeated before a run merge into one handler call.
    pending.fetch_or (juce::uint32 (1) << index);
    return true;
}

void ZeMessageThreadCaller::notify (int index) noexcept
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (index >= 0 && index < static_cast<int> (handlers.size()))
            handlers[(size_t) index]();
        return;
    }

    setPending (index);
}

void ZeMessageThreadCaller::notifyLater (int index) noexcept
{
    if (setPending (index) && juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void ZeMessageThreadCaller::flush()
{
    cancelPendingUpdate();
    runPending();
}

void ZeMessageThreadCaller::handleAsyncUpdate()
{
    runPending();
}

void ZeMessageThreadCaller::timerCallback()
{
    runPending();
}

void ZeMessageThreadCaller::runPending()
{
    if (pending.load (std::memory_order_relaxed) == 0)
        return;

    // The exchange takes the bits and clears them at once, so a bit set while handlers run waits
    // for the next run rather than being lost.
    const auto bits = pending.exchange (0);
    for (size_t i = 0; i < handlers.size(); ++i)
        if ((bits & (juce::uint32 (1) << i)) != 0)
            handlers[i]();
}
