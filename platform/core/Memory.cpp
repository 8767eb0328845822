#include "platform/core/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/mman.h>

namespace {

// The C library may answer a request for nothing with null, which our callers read as a failure.
std::size_t atLeastOne(std::size_t size)
{
    return std::max<std::size_t>(size, 1);
}

} // namespace

void* internVantrel_PAL_malloc(std::size_t size)
{
    return std::malloc(atLeastOne(size));
}

void* internVantrel_PAL_calloc(std::size_t count, std::size_t size)
{
    return count == 0 || size == 0 ? std::calloc(1, 1) : std::calloc(count, size);
}

void* internVantrel_PAL_realloc(void* block, std::size_t size)
{
    return std::realloc(block, atLeastOne(size));
}

void internVantrel_PAL_free(void* block)
{
    std::free(block);
}

void Vantrel_PAL_AdviseFilling([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size)
{
#ifdef MADV_HUGEPAGE
    // Only the large pages that lie wholly inside the block, so that it takes no more memory than before.
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    if (std::align(kLargePage, kLargePage, block, size) != nullptr)
        madvise(block, size - size % kLargePage, MADV_HUGEPAGE);
#endif
}
