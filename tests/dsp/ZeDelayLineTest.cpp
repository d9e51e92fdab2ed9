#include "dsp/ZeDelayLine.h"

#include <gtest/gtest.h>

#include <limits>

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
