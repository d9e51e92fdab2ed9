/*
 * Keeps a zeroed circular float buffer that wraps at cycle(), with up to maximumTaps positions
 * moved together. Runs are written at position 0 and read from any position, optionally one slot
 * ahead, each copied in at most two pieces across the wrap. Callers read, write, then advance
 * every position by the run's count.
 */
#include "dsp/ZeReverbTapBuffer.h"

#include <emmintrin.h>

#include <algorithm>
#include <new>

namespace
{
// The runs are short (a stretch of at most maximumRun samples), copied many times per block: a
// loop of SSE moves costs less than a call of the library's memmove each time.
void copyFloats (const float* from, float* to, int count) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (to + i, _mm_loadu_ps (from + i));
    for (; i < count; ++i)
        to[i] = from[i];
}

float* allocateZeroed (int samples)
{
    // Rounds the byte count up to a multiple of 32, as aligned_alloc needs: 20000 floats are 80000
    // bytes, already a multiple of 32.
    const size_t bytes = (((size_t) samples * sizeof (float)) + 31u) & ~(size_t) 31u;
    auto* p = static_cast<float*> (std::aligned_alloc (32, bytes));
    if (p == nullptr)
        throw std::bad_alloc();
    std::fill (p, p + samples, 0.0f);
    return p;
}
} // namespace

ZeReverbTapBuffer::ZeReverbTapBuffer (int bufferSizeInSamples, int numberOfTaps)
    : buffer (allocateZeroed (bufferSizeInSamples)),
      length (bufferSizeInSamples - 1),
      bufferSize (bufferSizeInSamples),
      tapCount (std::clamp (numberOfTaps, 1, maximumTaps))
{
}

void ZeReverbTapBuffer::setLength (int samples) noexcept
{
    // Any position at or past the new length restarts at 0, the write position included.
    length = std::clamp (samples, 0, bufferSize - 1);
    for (auto& p : positions)
        if (p >= length)
            p = 0;
}

void ZeReverbTapBuffer::setTapOffset (int tap, int samples) noexcept
{
    if (tap < 0 || tap >= tapCount)
        return;
    // With length 0 or 1 every offset becomes 0; a tap index outside tapCount is ignored.
    positions[(size_t) tap] = std::clamp (samples, 0, std::max (length - 1, 0));
}

void ZeReverbTapBuffer::readRun (int tap, int ahead, int count, float* out) const noexcept
{
    const int n = cycle();
    int start = positions[(size_t) tap] + ahead;
    // One subtraction wraps it while the sum stays below twice the cycle, as with ahead 0 or 1.
    start = start >= n ? start - n : start;
    // Example: cycle 100, start 95, count 10 reads slots 95 to 99, then 0 to 4; count must not
    // exceed the cycle.
    const int first = std::min (count, n - start);
    const float* const data = buffer.get();
    copyFloats (data + start, out, first);
    copyFloats (data, out + first, count - first);
}

void ZeReverbTapBuffer::writeRun (const float* in, int count) noexcept
{
    const int n = cycle();
    const int start = positions[0];
    const int first = std::min (count, n - start);
    float* const data = buffer.get();
    copyFloats (in, data + start, first);
    copyFloats (in + first, data, count - first);
}

void ZeReverbTapBuffer::advanceBy (int count) noexcept
{
    const int n = cycle();
    for (int k = 0; k < tapCount; ++k)
    {
        // Example: cycle 100, position 95, count 10 gives 105, which wraps to 5.
        const int p = positions[(size_t) k] + count % n;
        positions[(size_t) k] = p >= n ? p - n : p;
    }
}

void ZeReverbTapBuffer::allpassRun (float* samples, int count, float gain) noexcept
{
    float delayed[maximumRun];
    // The delayed run is read in full first, because the write covers the same slots from position
    // 0.
    readRun (0, 0, count, delayed);
    for (int i = 0; i < count; ++i)
        samples[i] = samples[i] - gain * delayed[i];
    writeRun (samples, count);
    for (int i = 0; i < count; ++i)
        samples[i] = delayed[i] + gain * samples[i];
}

void ZeReverbTapBuffer::clear() noexcept
{
    // Only the samples are zeroed; length and positions stay as they were.
    std::fill (buffer.get(), buffer.get() + bufferSize, 0.0f);
}
