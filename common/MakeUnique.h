#pragma once

#include <memory>
#include <new>
#include <utility>

namespace velora::common {

/// Like std::make_unique, but null when there is no memory.
template <class T, class... Arguments>
std::unique_ptr<T> makeUnique(Arguments&&... arguments)
{
    return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Arguments>(arguments)...));
}

} // namespace velora::common
