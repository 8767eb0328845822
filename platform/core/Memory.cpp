#include "platform/core/Memory.h"

#include <algorithm>
#include <cstdlib>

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
