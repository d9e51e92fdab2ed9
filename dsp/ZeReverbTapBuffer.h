#pragma once

#include <array>
#include <cstdlib>
#include <memory>

// The circular buffer under the reverb's lines and all-passes: a fixed buffer (32-byte aligned,
// zeroed, allocated once by the constructor), a length in use, and up to eight positions that all
// advance together, wrapping at the length. Position 0 is where the element writes; every other
// position is a tap at a fixed offset from it.
//
// Every position is kept below the length, and the length below the buffer size, whatever the
// sample rate: above about 289 kHz some tap offsets would otherwise fall beyond the buffer, so
// there they are clamped to the last slot in use.
class ZeReverbTapBuffer
{
public:
    static constexpr int maximumTaps = 8;

    ZeReverbTapBuffer (int bufferSizeInSamples, int numberOfTaps);
    ZeReverbTapBuffer (const ZeReverbTapBuffer&) = delete;
    ZeReverbTapBuffer& operator= (const ZeReverbTapBuffer&) = delete;

    // Clamped to 0 ... buffer size - 1; positions that no longer fit start again at 0.
    void setLength (int samples) noexcept;
    // Clamped to 0 ... length - 1.
    void setTapOffset (int tap, int samples) noexcept;

    float read (int tap) const noexcept { return buffer[positions[(size_t) tap]]; }
    void write (float x) noexcept { buffer[positions[0]] = x; }

    void advance() noexcept
    {
        for (int k = 0; k < tapCount; ++k)
            if (++positions[(size_t) k] >= length)
                positions[(size_t) k] = 0;
    }

    // Zeroes the buffer; the positions stay where they are.
    void clear() noexcept;

    int getBufferSize() const noexcept { return bufferSize; }
    int getTapCount() const noexcept { return tapCount; }

    struct FreeDeleter
    {
        void operator() (float* p) const noexcept { std::free (p); }
    };

    float sampleRate = 48000.0f;
    std::unique_ptr<float[], FreeDeleter> buffer;
    std::array<int, maximumTaps> positions {};
    int length;

private:
    int bufferSize;
    int tapCount;
};
