#pragma once

#include "platform/core/Memory.h"

#include <memory>
#include <type_traits>

namespace velora::speechsrc {

struct sFreeBlock
{
    void operator()(void* block) const { internVantrel_PAL_free(block); }
};

/// Plain values on the platform's heap.
template <class T>
using Block = std::unique_ptr<T[], sFreeBlock>;

/// `count` zeroed values, or null.
template <class T>
Block<T> allocateBlock(std::size_t count)
{
    static_assert(std::is_trivial_v<T>);
    return Block<T>(static_cast<T*>(internVantrel_PAL_calloc(count, sizeof(T))));
}

} // namespace velora::speechsrc
