/*
 * Manages one heap block of floats from std::aligned_alloc. allocate frees any old block, rounds
 * the byte size up to whole alignments and zeroes the new block. Moves hand over the pointer and
 * count and leave the source empty, and release frees the block and resets both.
 */
#include "dsp/ZeAlignedFloats.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

ZeAlignedFloats::~ZeAlignedFloats() { release(); }

ZeAlignedFloats::ZeAlignedFloats (ZeAlignedFloats&& other) noexcept
    : values (std::exchange (other.values, nullptr)), count_ (std::exchange (other.count_, 0))
{
}

ZeAlignedFloats& ZeAlignedFloats::operator= (ZeAlignedFloats&& other) noexcept
{
    if (this != &other)
    {
        // Frees this object's own block before taking the other's, so the old memory is not lost.
        release();
        values = std::exchange (other.values, nullptr);
        count_ = std::exchange (other.count_, 0);
    }
    return *this;
}

void ZeAlignedFloats::allocate (std::size_t count)
{
    release();
    if (count == 0)
        return;

    // aligned_alloc wants a size that is a whole number of alignments.
    const std::size_t bytes = (count * sizeof (float) + alignment - 1) / alignment * alignment;
    // For example, 10 floats are 40 bytes, rounded up to 64.
    values = static_cast<float*> (std::aligned_alloc (alignment, bytes));
    if (values == nullptr)
        throw std::bad_alloc();
    count_ = count;
    clear();
}

void ZeAlignedFloats::clear() noexcept
{
    if (values != nullptr)
        std::memset (values, 0, count_ * sizeof (float));
}

void ZeAlignedFloats::release() noexcept
{
    std::free (values);
    values = nullptr;
    count_ = 0;
}
