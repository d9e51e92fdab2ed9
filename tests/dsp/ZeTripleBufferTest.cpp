/*
 * Checks the triple buffer's single-writer, single-reader handoff: the writer fills `writeSlot()`
 * and calls `publish()`, and `takeLatest()` hands the reader the newest published value once, or
 * null when nothing new has been published.
 */
#include "dsp/ZeTripleBuffer.h"

#include <gtest/gtest.h>

#include <thread>

TEST (TripleBuffer, ReaderGetsTheNewestValueOnce)
{
    ZeTripleBuffer<int> buffer;
    EXPECT_FALSE (buffer.hasFresh());
    EXPECT_EQ (buffer.takeLatest(), nullptr);

    buffer.writeSlot() = 1;
    buffer.publish();
    buffer.writeSlot() = 2;
    buffer.publish();
    EXPECT_TRUE (buffer.hasFresh());

    // Two publishes before one take: only the 2 comes out, and the 1 is never seen.
    auto* value = buffer.takeLatest();
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (*value, 2);
    EXPECT_FALSE (buffer.hasFresh());
    // A second take with no publish between gives null again.
    EXPECT_EQ (buffer.takeLatest(), nullptr);

    buffer.writeSlot() = 3;
    buffer.publish();
    value = buffer.takeLatest();
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (*value, 3);
}

// A writer thread publishes pairs that belong together; the reader never sees a mixed pair and
// never sees the series go backwards.
TEST (TripleBuffer, ValuesAreNeverTornOrOlderThanTheLastOneTaken)
{
    struct Pair
    {
        long a = 0, b = 0;
    };
    ZeTripleBuffer<Pair> buffer;
    constexpr long last = 200000;

    std::thread writer ([&]
                        {
                            for (long i = 1; i <= last; ++i)
                            {
                                auto& slot = buffer.writeSlot();
                                slot.a = i;
                                slot.b = -i;
                                buffer.publish();
                            }
                        });

    long newest = 0;
    // The reader spins until it takes the last value; values published between takes are skipped.
    while (newest < last)
    {
        if (auto* pair = buffer.takeLatest())
        {
            // A torn read would break b == -a.
            ASSERT_EQ (pair->b, -pair->a);
            ASSERT_GT (pair->a, newest);
            newest = pair->a;
        }
    }
    writer.join();
    EXPECT_EQ (newest, last);
}
