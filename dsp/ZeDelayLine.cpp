#include "dsp/ZeDelayLine.h"

#include <algorithm>

ZeDelayLine::ZeDelayLine (int sizeInSamples)
    : buffer (static_cast<size_t> (sizeInSamples), 0.0f),
      size (sizeInSamples),
      maxDelay (sizeInSamples - 1)
{
}

void ZeDelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePosition = 0;
    readPosition = 0;
}
