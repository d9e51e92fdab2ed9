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
    // The longest run of rounds the elements' run operations take at once.
    static constexpr int maximumRun = 128;

    ZeReverbTapBuffer (int bufferSizeInSamples, int numberOfTaps);
    ZeReverbTapBuffer (const ZeReverbTapBuffer&) = delete;
    ZeReverbTapBuffer& operator= (const ZeReverbTapBuffer&) = delete;

    // Clamped to 0 ... buffer size - 1; positions that no longer fit start again at 0.
    void setLength (int samples) noexcept;
    // Clamped to 0 ... length - 1.
    void setTapOffset (int tap, int samples) noexcept;

    float read (int tap) const noexcept { return buffer[(size_t) positions[(size_t) tap]]; }
    void write (float x) noexcept { buffer[(size_t) positions[0]] = x; }

    void advance() noexcept
    {
        for (int k = 0; k < tapCount; ++k)
            if (++positions[(size_t) k] >= length)
                positions[(size_t) k] = 0;
    }

    // Runs of `count` rounds at a time, for the reverb, which works through its elements a
    // stretch of samples each (count at most the cycle, see below):
    // - readRun: what read (tap) gives in each of the rounds, `ahead` 0 read before that round's
    //   advance, 1 just after it. The writes of the rounds are not seen: where a tap can reach a
    //   sample written within the run, the caller writes first (writeRun) and reads after.
    // - writeRun: the writes of the rounds, at position 0 onwards; the positions stay.
    // - advanceBy: the advances of the rounds.
    void readRun (int tap, int ahead, int count, float* out) const noexcept;
    void writeRun (const float* in, int count) noexcept;
    void advanceBy (int count) noexcept;

    // The number of positions each position cycles through: the length, but a length of 0
    // keeps every position at 0 as a length of 1 does.
    int cycle() const noexcept { return length > 1 ? length : 1; }
    // How many rounds after position 0 writes a slot the tap reaches it (0 ... cycle - 1).
    int tapOffset (int tap) const noexcept
    {
        const int d = positions[(size_t) tap] - positions[0];
        return d < 0 ? d + cycle() : d;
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

protected:
    // `count` rounds of a Schroeder all-pass over the full cycle, in place, without their
    // advances: d := read (0); w := x - gain d; write (w); the output is d + gain w. count at
    // most the cycle and maximumRun, so every d was written before the run.
    void allpassRun (float* samples, int count, float gain) noexcept;

private:
    int bufferSize;
    int tapCount;
};
