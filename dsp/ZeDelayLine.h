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
        noteRead (d);

        // Both lie below twice the size (the read position below the size, the delay at most
        // size - 1): one subtraction wraps them, where a modulo would divide.
        const float* data = buffer.data();
        int p0 = readPosition + integerDelay;
        int p1 = p0 + 1;
        p0 = p0 >= size ? p0 - size : p0;
        p1 = p1 >= size ? p1 - size : p1;

        return data[p0] + (data[p1] - data[p0]) * fraction;
    }

    // The reads of count rounds of read (delays[i]) and stepRead(), without writes between them:
    // out[i] is read i steps from now. Valid while every sample they read was written before the
    // first round: no delay's integer part below count (one round always is), and count below
    // the size; the caller makes sure of it. out may be delays. delay, integerDelay and fraction
    // are left alone.
    void readRun (const float* delays, float* out, int count) const noexcept;
    // Sets delay, integerDelay and fraction as a read at d does: d clamped to 0 ... maxDelay
    // (written so that a NaN delay reads at 0: a NaN turned into an index would read far outside
    // the buffer), then split. d is not negative then, so truncation is the floor.
    void noteRead (float d) noexcept
    {
        d = d > 0.0f ? (d < static_cast<float> (maxDelay) ? d : static_cast<float> (maxDelay)) : 0.0f;
        delay = d;
        integerDelay = static_cast<int> (d);
        fraction = d - static_cast<float> (integerDelay);
    }
    // count rounds of stepRead() and of write (x[i]).
    void stepReadBy (int count) noexcept;
    void writeRun (const float* x, int count) noexcept;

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
