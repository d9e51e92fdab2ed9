#pragma once

#include <cstddef>

// A float array on a 64-byte boundary, zeroed when made. The FFT plans are made for buffers of
// this alignment and take the SIMD paths only when every buffer they run on has it; the spectral
// kernels load whole cache lines. Allocates in `allocate` only; moving hands the memory over.
class ZeAlignedFloats
{
public:
    static constexpr std::size_t alignment = 64;

    ZeAlignedFloats() noexcept = default;
    explicit ZeAlignedFloats (std::size_t count) { allocate (count); }
    ~ZeAlignedFloats();

    ZeAlignedFloats (ZeAlignedFloats&& other) noexcept;
    ZeAlignedFloats& operator= (ZeAlignedFloats&& other) noexcept;
    ZeAlignedFloats (const ZeAlignedFloats&) = delete;
    ZeAlignedFloats& operator= (const ZeAlignedFloats&) = delete;

    // Replaces the contents with `count` zeros.
    void allocate (std::size_t count);
    void clear() noexcept;

    float* data() noexcept { return values; }
    const float* data() const noexcept { return values; }
    std::size_t size() const noexcept { return count_; }
    float& operator[] (std::size_t i) noexcept { return values[i]; }
    float operator[] (std::size_t i) const noexcept { return values[i]; }

private:
    void release() noexcept;

    float* values = nullptr;
    std::size_t count_ = 0;
};
