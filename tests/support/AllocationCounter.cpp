/*
 * Counts heap allocations on the calling thread while an allocations::Scope lives, by pointing two
 * thread-local slots at that scope's counters. In the sanitizer-allocator build the runtime's
 * malloc hook does the counting. Under other sanitizers, or without glibc, counting reports itself
 * unavailable. Otherwise malloc, calloc, realloc and the aligned allocators are replaced by
 * versions that note the size and forward to glibc's own entry points. Scopes nest: each saves the
 * slots it replaces and restores them when destroyed, so scopes must end in the reverse order of
 * their creation.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace
{
// Null while no Scope lives on this thread, so allocations made then are not counted;
// activeLargest is always set and restored together with it.
thread_local int* activeCounter = nullptr;
thread_local std::size_t* activeLargest = nullptr;

inline void noteAllocation (std::size_t size) noexcept
{
    if (activeCounter != nullptr)
    {
        ++*activeCounter;
        if (size > *activeLargest)
            *activeLargest = size;
    }
}
} // namespace

#if defined(VARDO_SANITIZER_ALLOCATOR)

#include <sanitizer/allocator_interface.h>

// The sanitizer's runtime owns the allocator, so its hooks do the counting: they are called for
// every allocation it makes, whichever function asked.
namespace
{
void countAllocation (const volatile void*, std::size_t size) { noteAllocation (size); }
void ignoreFree (const volatile void*) {}

// Installed during static initialisation; a zero result makes isAvailable() report false.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreFree);
} // namespace

bool allocations::isAvailable() noexcept { return hooksInstalled != 0; }

#elif defined(__SANITIZE_ADDRESS__) || ! defined(__GLIBC__)

bool allocations::isAvailable() noexcept { return false; }

#else

bool allocations::isAvailable() noexcept { return true; }

// glibc's own entry points: the replacements below count and forward, so free() and every other
// function of the allocator keep working on the same heap.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);

void* malloc (std::size_t size)
{
    noteAllocation (size);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    // A product count * size that would overflow is noted as SIZE_MAX; for example, count 2^62
    // with size 8 on a 64-bit build.
    noteAllocation (size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    noteAllocation (size);
    return __libc_realloc (pointer, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation (size);
    return __libc_memalign (alignment, size);
}

void* valloc (std::size_t size)
{
    noteAllocation (size);
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size)
{
    noteAllocation (size);
    return __libc_pvalloc (size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation (size);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation (size);
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}

#endif

// An inner scope takes over the slots, so allocations made while it lives count only in the inner
// scope, not in the outer one.
allocations::Scope::Scope() noexcept : previous (activeCounter), previousLargest (activeLargest)
{
    activeCounter = &counted;
    activeLargest = &largestBytes;
}

allocations::Scope::~Scope()
{
    activeCounter = previous;
    activeLargest = previousLargest;
}
