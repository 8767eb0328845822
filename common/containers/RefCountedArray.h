#pragma once

#include "common/containers/RefCountedObject.h"
#include "platform/core/Memory.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace velora::common {

/// The body of an `Array`: this header and, directly behind it in the same block, the elements. Its changing
/// operations trust their caller: `Array` checks the indices, the room and that nobody shares the body.
template <class T>
class alignas(std::max(alignof(T), alignof(RefCountedObject))) RefCountedArray : public RefCountedObject
{
public:
    /// An empty body with room for exactly `slots` elements; null when there is no memory or no such size.
    static RefCountedArray* create(std::int64_t slots)
    {
        if (slots < 0 || slots > kMaxSlots)
            return nullptr;
        auto const capacity = static_cast<std::uint32_t>(slots * kElementSize);
        void* const block = internVantrel_PAL_malloc(sizeof(RefCountedArray) + capacity);
        return block != nullptr ? new (block) RefCountedArray(capacity) : nullptr;
    }

    ~RefCountedArray() override { clear(); }

    void removeReference() override
    {
        if (!dropReference())
            return;
        void* const block = this;
        this->~RefCountedArray();
        internVantrel_PAL_free(block);
    }

    int count() const { return count_; }
    int slots() const { return static_cast<int>(capacity_ / kElementSize); }
    T* data() { return reinterpret_cast<T*>(this + 1); }

    void appendCopies(T const* source, int n)
    {
        std::uninitialized_copy_n(source, n, data() + count_);
        count_ += n;
    }

    /// Value-initialises: zero for basic types.
    void appendDefaults(int n)
    {
        std::uninitialized_value_construct_n(data() + count_, n);
        count_ += n;
    }

    /// `value` may be one of the elements, so it is copied before any of them moves.
    void insert(int index, T const& value)
    {
        appendCopies(std::addressof(value), 1);
        std::rotate(data() + index, data() + count_ - 1, data() + count_);
    }

    void erase(int index, int n)
    {
        std::move(data() + index + n, data() + count_, data() + index);
        std::destroy_n(data() + count_ - n, n);
        count_ -= n;
    }

    void clear()
    {
        std::destroy_n(data(), count_);
        count_ = 0;
    }

    void setCountUninitialised(int n)
    {
        static_assert(std::is_trivial_v<T>);
        count_ = n;
    }

protected:
    explicit RefCountedArray(Uncounted uncounted) : RefCountedObject(uncounted) {}

private:
    static constexpr std::uint32_t kElementSize = sizeof(T); // NOLINT(bugprone-sizeof-expression): T may be a pointer

    /// Leaves room for the header, so that a block's size fits every integer type on a 32-bit target.
    static constexpr std::int64_t kMaxSlots = (INT_MAX - 64) / kElementSize;

    explicit RefCountedArray(std::uint32_t capacity) : capacity_(capacity) {}

    std::uint32_t capacity_ = 0; ///< in bytes
    std::int32_t count_ = 0;
};

} // namespace velora::common
