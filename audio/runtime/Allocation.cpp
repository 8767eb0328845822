// Nothing else may live in this file. A compiler that sees the operators next to their callers inlines them, and those
// callers then bypass the operators of a host, or of a sanitizer, that take precedence everywhere else.
#include "audio/runtime/Allocation.h"

#include "platform/core/Memory.h"

#include <atomic>
#include <functional>
#include <iterator>
#include <new>

namespace {

constexpr std::size_t kEarlyHeapSize = 1024;
constexpr std::size_t kGranule = 16;
static_assert(kGranule % alignof(std::max_align_t) == 0 && kEarlyHeapSize % kGranule == 0);

alignas(kGranule) unsigned char gEarlyHeap[kEarlyHeapSize];

/// Set before any code runs. Atomic, because the operators also serve the threads of libraries that load before us.
std::atomic<unsigned char*> gEarlyHeapNext{gEarlyHeap};

bool isEarly(void const* block)
{
    std::less<> const below;
    return !below(block, std::begin(gEarlyHeap)) && below(block, std::end(gEarlyHeap));
}

} // namespace

EarlyHeapDisabler::EarlyHeapDisabler()
{
    gEarlyHeapNext.store(std::end(gEarlyHeap), std::memory_order_relaxed);
}

EarlyHeapDisabler myEarlyHeapDisabler;

void* allocateMemory(std::size_t size) noexcept
{
    unsigned char* block = gEarlyHeapNext.load(std::memory_order_relaxed);

    // Compared with the room that is left, since adding a huge size to the cursor would wrap.
    while (size < static_cast<std::size_t>(std::end(gEarlyHeap) - block)) {
        unsigned char* const next = block + (size / kGranule + 1) * kGranule;
        if (gEarlyHeapNext.compare_exchange_weak(block, next, std::memory_order_relaxed))
            return block;
    }
    return internVantrel_PAL_malloc(size);
}

void freeMemory(void* block) noexcept
{
    if (block != nullptr && !isEarly(block))
        internVantrel_PAL_free(block);
}

// No form throws or calls a new-handler: each returns null when there is no memory. The language does not allow the
// first two to say so in their declaration.

void* operator new(std::size_t size)
{
    return allocateMemory(size);
}

void* operator new[](std::size_t size)
{
    return allocateMemory(size);
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    return allocateMemory(size);
}

void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    return allocateMemory(size);
}

void operator delete(void* block) noexcept
{
    freeMemory(block);
}

void operator delete[](void* block) noexcept
{
    freeMemory(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    freeMemory(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    freeMemory(block);
}

void operator delete(void* block, std::nothrow_t const&) noexcept
{
    freeMemory(block);
}

void operator delete[](void* block, std::nothrow_t const&) noexcept
{
    freeMemory(block);
}
