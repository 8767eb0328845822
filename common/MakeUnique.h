#pragma once

#include "common/ResultCode.h"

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

/// For a constructor whose last parameter is a `ResultCode&`: null also when the constructor fails.
template <class T, class... Arguments>
std::unique_ptr<T> makeChecked(Arguments&&... arguments)
{
    ResultCode result = RC_OK;
    std::unique_ptr<T> object = makeUnique<T>(std::forward<Arguments>(arguments)..., result);
    return result == RC_OK ? std::move(object) : nullptr;
}

} // namespace velora::common
