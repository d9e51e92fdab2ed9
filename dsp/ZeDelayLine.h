#pragma once

#include <cmath>
#include <vector>

// Circular float buffer read with linear interpolation. Both positions start at 0 and move down
// by one per sample; while they are equal, a read at d >= 1 returns the sample written d samples
// earlier (blended with the one before by the fraction), and a read at d = 0 returns the oldest
// sample, written `size` samples earlier. The buffer is allocated once, at construction.
class ZeDelayLine
{
public:
    explicit ZeDelayLine (int sizeInSamples);

    float read (float d) noexcept
    {
        // Written so that a NaN delay reads at 0: a NaN turned into an index would read far
        // outside the buffer.
        d = d > 0.0f ? (d < static_cast<float> (maxDelay) ? d : static_cast<float> (maxDelay)) : 0.0f;
        delay = d;
        integerDelay = static_cast<int> (std::floor (d));
        fraction = d - static_cast<float> (integerDelay);

        int p0 = readPosition + integerDelay;
        int p1 = p0 + 1;
        if (p1 >= size)
        {
            p0 %= size;
            p1 %= size;
        }

        const float* data = buffer.data();
        return data[p0] + (data[p1] - data[p0]) * fraction;
    }

    // Both positions step down through the buffer and wrap from 0 to size - 1. A compare rather
    // than a modulo: these run per sample in the chorus, the delay and the reverb, and an integer
    // division by a size known only at run time is among the slowest instructions there is.
    void stepRead() noexcept { readPosition = readPosition == 0 ? size - 1 : readPosition - 1; }

    void write (float x) noexcept
    {
        buffer[static_cast<size_t> (writePosition)] = x;
        writePosition = writePosition == 0 ? size - 1 : writePosition - 1;
    }

    // Zeroes the buffer and puts both positions back to 0.
    void clear() noexcept;

    float sampleRate = 48000.0f;
    std::vector<float> buffer;
    int writePosition = 0;
    int readPosition = 0;
    float delay = 0.0f;
    float fraction = 0.0f;
    int integerDelay = 0;
    int size;
    int maxDelay;
};
