#include "dsp/ZeDelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// Feeds 1, 2, 3, ... reading before each write, as every holder does.
void fill (ZeDelayLine& line, int count)
{
    for (int i = 1; i <= count; ++i)
    {
        line.write ((float) i);
        line.stepRead();
    }
}
} // namespace

TEST (ZeDelayLine, IntegerDelayReturnsTheSampleWrittenThatLongAgo)
{
    ZeDelayLine line (16);
    fill (line, 10); // last written: 10

    EXPECT_EQ (line.read (1.0f), 10.0f);
    EXPECT_EQ (line.read (3.0f), 8.0f);
    EXPECT_EQ (line.read (10.0f), 1.0f);
    EXPECT_EQ (line.read (0.0f), 0.0f); // the oldest slot: written 16 samples ago, still empty
}

TEST (ZeDelayLine, FractionBlendsWithTheOlderSample)
{
    ZeDelayLine line (16);
    fill (line, 10);
    EXPECT_FLOAT_EQ (line.read (2.25f), 9.0f + (8.0f - 9.0f) * 0.25f);
    EXPECT_EQ (line.integerDelay, 2);
    EXPECT_FLOAT_EQ (line.fraction, 0.25f);
}

TEST (ZeDelayLine, DelaysAreClampedToTheLine)
{
    ZeDelayLine line (16);
    fill (line, 40);
    EXPECT_EQ (line.read (-3.0f), line.read (0.0f));
    EXPECT_EQ (line.delay, 0.0f);
    EXPECT_EQ (line.read (100.0f), line.read (15.0f));
    EXPECT_EQ (line.delay, 15.0f);
    EXPECT_EQ (line.maxDelay, 15);
}

TEST (ZeDelayLine, ReadsWrapAroundTheBuffer)
{
    ZeDelayLine line (8);
    fill (line, 21);
    for (int d = 1; d < 8; ++d)
        EXPECT_EQ (line.read ((float) d), (float) (22 - d)) << d;
    EXPECT_FLOAT_EQ (line.read (6.5f), 16.0f + (15.0f - 16.0f) * 0.5f);
}

TEST (ZeDelayLine, ClearZeroesAndRewinds)
{
    ZeDelayLine line (8);
    fill (line, 5);
    line.clear();
    EXPECT_EQ (line.writePosition, 0);
    EXPECT_EQ (line.readPosition, 0);
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ (line.read ((float) d), 0.0f);
}

TEST (ZeDelayLine, NonFiniteDelayReadsInsideTheLine)
{
    // A NaN delay (from a NaN modulation) reads as a delay of 0; infinities clamp like any delay.
    ZeDelayLine line (16);
    fill (line, 10);
    EXPECT_EQ (line.read (std::numeric_limits<float>::quiet_NaN()), line.read (0.0f));
    EXPECT_EQ (line.read (std::numeric_limits<float>::infinity()), line.read (15.0f));
    EXPECT_EQ (line.read (-std::numeric_limits<float>::infinity()), line.read (0.0f));
}

TEST (ZeDelayLine, ReadRunsGiveWhatReadsRoundByRoundGive)
{
    // Runs of 1 to 40 rounds at delays that never reach into the run itself, over a line that
    // wraps several times, with a delay beyond the line and a NaN among them: the same values to
    // the last bit, and the same positions after the steps and writes.
    ZeDelayLine stepped (101), run (101);
    uint32_t seed = 17;
    const auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float) (seed >> 8) / 16777216.0f;
    };

    int written = 0;
    for (int count = 1; count <= 40; ++count)
    {
        std::vector<float> delays ((size_t) count), expected ((size_t) count), got ((size_t) count), input ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            delays[(size_t) i] = (float) count + random() * 55.0f;
            input[(size_t) i] = (float) ++written;
        }
        if (count == 1)
            delays[0] = std::numeric_limits<float>::quiet_NaN(); // reads at 0 (a run of one may)
        if (count == 7)
            delays[2] = 1.0e6f; // reads at maxDelay

        for (int i = 0; i < count; ++i)
        {
            expected[(size_t) i] = stepped.read (delays[(size_t) i]);
            stepped.stepRead();
            stepped.write (input[(size_t) i]);
        }

        run.readRun (delays.data(), got.data(), count);
        run.noteRead (delays.back());
        run.stepReadBy (count);
        run.writeRun (input.data(), count);

        ASSERT_EQ (got, expected) << count;
        ASSERT_EQ (run.readPosition, stepped.readPosition);
        ASSERT_EQ (run.writePosition, stepped.writePosition);
        ASSERT_EQ (run.integerDelay, stepped.integerDelay);
        ASSERT_EQ (run.fraction, stepped.fraction);
    }
    EXPECT_EQ (run.buffer, stepped.buffer);
}
