#pragma once

#include <memory>

namespace velora::audio {

struct sDestroy
{
    template <class T>
    void operator()(T* object) const
    {
        object->destroy();
    }
};

/// Owns an object that came from one of the library's `create` functions.
template <class T>
using Owned = std::unique_ptr<T, sDestroy>;

} // namespace velora::audio
