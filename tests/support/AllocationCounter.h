#pragma once

// Counts heap allocations (malloc, calloc, realloc, every aligned allocation, and so every operator
// new) made on the calling thread while a Scope lives: the way to show that an audio-thread path
// allocates nothing. Under the sanitizers their runtime's allocation hooks count instead;
// `isAvailable()` says whether counting works in this build, and tests skip where it does not.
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
