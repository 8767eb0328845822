#pragma once

#include <new>
#include <utility>

namespace velora::common {

/// Holds a static object that is never destroyed. The host's threads and its own static destructors may still call
/// into the library while the process exits.
template <class T>
class Immortal
{
public:
    template <class... Arguments>
    explicit Immortal(Arguments&&... arguments)
    {
        new (storage_) T(std::forward<Arguments>(arguments)...);
    }

    Immortal(Immortal const&) = delete;
    Immortal& operator=(Immortal const&) = delete;

    T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    T* operator->() { return &**this; }

private:
    alignas(T) unsigned char storage_[sizeof(T)]; // NOLINT(bugprone-sizeof-expression): T may be a pointer
};

} // namespace velora::common
