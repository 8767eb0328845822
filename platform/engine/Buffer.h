#pragma once

#include "platform/core/Memory.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace velora::engine {

/// A block of numbers on the platform heap.
template <class T>
class Buffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    /// `count` zeros; false when there is no memory.
    [[nodiscard]] bool allocate(int count)
    {
        data_.reset(static_cast<T*>(internVantrel_PAL_calloc(count, sizeof(T))));
        count_ = data_ ? count : 0;
        return data_ != nullptr;
    }

    T* data() const { return data_.get(); }
    T& operator[](int index) const { return data()[index]; }
    void zero() { std::fill_n(data(), count_, T()); }

private:
    struct sFree
    {
        void operator()(T* block) const { internVantrel_PAL_free(block); }
    };

    std::unique_ptr<T, sFree> data_;
    int count_ = 0;
};

} // namespace velora::engine
