#pragma once

#include <memory>

namespace velora::common {

/// The single owner of a heap object. New code says std::unique_ptr.
template <class T>
using DeprecatedAutoDeletePtr = std::unique_ptr<T>;

} // namespace velora::common
