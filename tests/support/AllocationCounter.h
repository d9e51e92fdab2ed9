#pragma once

// Counts heap allocations (malloc, calloc, realloc, aligned allocations, and so every operator
// new) made on the calling thread while a Scope lives: the way to show that an audio-thread path
// allocates nothing. Under AddressSanitizer the allocator belongs to the sanitizer and nothing is
// counted; `isAvailable()` then says so and tests skip.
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

private:
    int counted = 0;
    int* previous = nullptr;
};
} // namespace allocations
