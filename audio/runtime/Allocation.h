// What the global allocation operators, which this library replaces for the whole process, are made of.
#pragma once

#include <cstddef>

/// At least `size` bytes, aligned for any type, or null. While the library is loading, small blocks come from a static
/// buffer, the early heap, because the platform's heap may not be ready; afterwards all come from the platform.
void* allocateMemory(std::size_t size) noexcept;

/// Accepts null. Blocks of the early heap are never reused.
void freeMemory(void* block) noexcept;

/// Closes the early heap.
struct EarlyHeapDisabler
{
    EarlyHeapDisabler();
};

/// The last static object of the library to be initialised: its source file is linked last.
extern EarlyHeapDisabler myEarlyHeapDisabler;
