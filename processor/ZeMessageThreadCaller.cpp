#include "processor/ZeMessageThreadCaller.h"

ZeMessageThreadCaller::ZeMessageThreadCaller()
    : alive (std::make_shared<std::atomic<bool>> (true))
{
    handlers.reserve (32);
}

ZeMessageThreadCaller::~ZeMessageThreadCaller()
{
    alive->store (false);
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

void ZeMessageThreadCaller::notify (int index) noexcept
{
    if (index < 0 || index >= static_cast<int> (handlers.size()))
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        handlers[(size_t) index]();
        return;
    }

    const auto bit = juce::uint32 (1) << index;
    if ((pending.fetch_or (bit) & bit) == 0)
        triggerAsyncUpdate();
}

void ZeMessageThreadCaller::flush()
{
    cancelPendingUpdate();
    handleAsyncUpdate();
}

void ZeMessageThreadCaller::handleAsyncUpdate()
{
    const auto bits = pending.exchange (0);
    for (size_t i = 0; i < handlers.size(); ++i)
        if ((bits & (juce::uint32 (1) << i)) != 0)
            handlers[i]();
}
