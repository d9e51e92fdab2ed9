#include "dsp/ZeReverbTapBuffer.h"

#include <algorithm>
#include <new>

namespace
{
float* allocateZeroed (int samples)
{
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
    length = std::clamp (samples, 0, bufferSize - 1);
    for (auto& p : positions)
        if (p >= length)
            p = 0;
}

void ZeReverbTapBuffer::setTapOffset (int tap, int samples) noexcept
{
    if (tap < 0 || tap >= tapCount)
        return;
    positions[(size_t) tap] = std::clamp (samples, 0, std::max (length - 1, 0));
}

void ZeReverbTapBuffer::clear() noexcept
{
    std::fill (buffer.get(), buffer.get() + bufferSize, 0.0f);
}
