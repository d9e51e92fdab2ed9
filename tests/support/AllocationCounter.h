#pragma once

#include <cstddef>

// Counts heap allocations (malloc, calloc, realloc, every aligned allocation, and so every operator
// new) made on the calling thread while a Scope lives: the way to show that an audio-thread path
// allocates nothing. Under the sanitizers their runtime's allocation hooks count instead;
// `isAvailable()` says whether counting works in this build, and tests skip where it does not.
// The largest block asked for is kept too: the way to show that a reader's memory stays bounded
// by its input.
namespace allocations
{
bool isAvailable() noexcept;

class Scope
{
public:
    Scope() noexcept;
    ~Scope();
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

    int count() const noexcept { return counted; }
    std::size_t largest() const noexcept { return largestBytes; }

private:
    int counted = 0;
    std::size_t largestBytes = 0;
    int* previous = nullptr;
    std::size_t* previousLargest = nullptr;
};
} // namespace allocations
