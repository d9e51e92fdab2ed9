// Notifications reach the message thread from any thread; from the audio thread without a heap
// allocation or a message posted (the framework's message queue allocates whenever it was empty).

#include "processor/ZeMessageThreadCaller.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct Counting
{
    Counting()
    {
        first = caller.addNotification ([this] { ++firstCalls; });
        second = caller.addNotification ([this] { ++secondCalls; });
    }

    ZeMessageThreadCaller caller;
    int first = -1, second = -1;
    int firstCalls = 0, secondCalls = 0;
};
} // namespace

TEST (ZeMessageThreadCaller, NotificationsFromAnotherThreadAreCoalescedAndRunOnTheMessageThread)
{
    Counting c;
    std::thread audio ([&c]
    {
        for (int i = 0; i < 5; ++i)
            c.caller.notify (c.first);
    });
    audio.join();
    EXPECT_EQ (c.firstCalls, 0);

    harness::runMessageLoop (10 * ZeMessageThreadCaller::pollIntervalMs);
    EXPECT_EQ (c.firstCalls, 1);
    EXPECT_EQ (c.secondCalls, 0);
}

TEST (ZeMessageThreadCaller, NotifyingFromAnotherThreadAllocatesNothing)
{
    if (! allocations::isAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";

    Counting c;
    // The message queue is empty: a message posted now would have to allocate its storage.
    harness::runMessageLoop (20);

    int counted = -1;
    std::thread audio ([&]
    {
        allocations::Scope scope;
        c.caller.notify (c.first);
        c.caller.notifyLater (c.second);
        counted = scope.count();
    });
    audio.join();
    EXPECT_EQ (counted, 0);

    harness::runMessageLoop (10 * ZeMessageThreadCaller::pollIntervalMs);
    EXPECT_EQ (c.firstCalls, 1);
    EXPECT_EQ (c.secondCalls, 1);
}

TEST (ZeMessageThreadCaller, OnTheMessageThreadNotifyRunsAtOnceAndNotifyLaterWaitsForTheLoop)
{
    Counting c;
    c.caller.notify (c.first);
    EXPECT_EQ (c.firstCalls, 1);

    c.caller.notifyLater (c.second);
    c.caller.notifyLater (c.second);
    EXPECT_EQ (c.secondCalls, 0);
    harness::runMessageLoop (10);
    EXPECT_EQ (c.secondCalls, 1);
}

TEST (ZeMessageThreadCaller, FlushRunsWhatIsPending)
{
    Counting c;
    std::thread audio ([&c] { c.caller.notify (c.second); });
    audio.join();
    c.caller.flush();
    EXPECT_EQ (c.secondCalls, 1);
    EXPECT_EQ (c.firstCalls, 0);
}
