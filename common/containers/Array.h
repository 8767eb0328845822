#pragma once

#include "common/Immortal.h"
#include "common/ResultCode.h"
#include "common/containers/Ref.h"
#include "common/containers/RefCountedArray.h"

#include <initializer_list>

namespace velora::common {

template <class T>
class IComparator
{
public:
    /// 0 when `later` duplicates `earlier`.
    virtual int compare(T const& later, T const& earlier) const = 0;

protected:
    ~IComparator() = default;
};

/// A value array. Copies share one body until one of them is changed, so passing samples around copies nothing.
///
/// Nothing throws. When memory runs out the array keeps its content but turns invalid, and the optional flag `ok` is
/// cleared. An invalid array shows no content and refuses changes until `setValid()`. A bad index is no failure:
/// reads yield `dummy()` and changes do nothing.
///
/// Growth is exact, so `reserve()` before appending in a loop. One handle belongs to one thread at a time; handles
/// that share a body may be used in different threads.
template <class T>
class Array
{
public:
    using value_type = T;
    using const_iterator = T const*;

    Array() = default;

    /// `n` value-initialised elements.
    explicit Array(int n, bool* ok = nullptr) { resize(n, ok); }

    /// The given elements; invalid when there is no memory.
    static Array of(std::initializer_list<T> elements)
    {
        Array array;
        array.appendAll(static_cast<int>(elements.size()), elements.begin());
        return array;
    }

    Array(Array const&) = default;
    Array& operator=(Array const&) = default;
    ~Array() = default;

    /// Both leave `other` empty.
    Array(Array&& other) noexcept { swap(other); }
    Array& operator=(Array&& other) noexcept
    {
        Array(std::move(other)).swap(*this);
        return *this;
    }

    void swap(Array& other) noexcept
    {
        body_.swap(other.body_);
        std::swap(valid_, other.valid_);
    }

    bool isValid() const { return valid_; }
    void setValid() { valid_ = true; }
    void setInvalid() { valid_ = false; }

    int count() const { return valid_ ? body_->count() : 0; }
    int capacity() const { return valid_ ? body_->slots() : 0; }

    /// An invalid array is not empty.
    bool isEmpty() const { return valid_ && body_->count() == 0; }
    bool isShared() const { return body_->isShared(); }

    /// True when no other handle can see a change made through this one.
    bool isSafe() const { return !body_->isCounted() || !body_->isShared(); }

    /// Null when invalid.
    T const* data() const { return valid_ ? body_->data() : nullptr; }
    T const* begin() const { return body_->data(); }
    T const* end() const { return begin() + count(); }

    T const* get(int index) const { return hasIndex_(index) ? body_->data() + index : dummy(); }
    T const& operator[](int index) const { return *get(index); }

    /// The first position of `value` from `start` to before `end` (-1: to the last element), or -1.
    int indexOf(T const& value, int start = 0, int end = -1) const;
    bool contains(T const& value) const { return indexOf(value) >= 0; }

    /// Invalid arrays equal nothing, not even each other.
    bool operator==(Array const& other) const;
    bool operator!=(Array const& other) const { return !(*this == other); }

    /// The four writable pointers are good until the array is changed or copied.
    ///
    /// `getWritable` yields `dummy()` for a bad index or when a shared body cannot be copied. The dummy is what every
    /// bad read of this element type shows, in every thread, so the library writes through `writableAt`, which
    /// yields null there instead.
    T* getWritable(int index, bool* ok = nullptr);
    T* writableAt(int index, bool* ok = nullptr);

    /// All elements, in a body of this array's own; null on failure.
    T* writableData(bool* ok = nullptr);

    /// Makes the array `n` elements long for a caller who writes every one of them; null on failure. The content is
    /// unspecified, and a body that is large enough is kept, so a buffer can be refilled without allocating.
    T* resizeForOverwrite(int n, bool* ok = nullptr);

    /// The argument of these four may lie inside the array itself.
    void insert(int index, T const& value, bool* ok = nullptr);
    void append(T const& value, bool* ok = nullptr) { insert(count(), value, ok); }
    void appendAll(int n, T const* source, bool* ok = nullptr);
    bool set(int index, T const& value, bool* ok = nullptr);

    void erase(int index, int n, bool* ok = nullptr);
    void eraseAll(T const& value, bool* ok = nullptr);
    void removeDuplicates(IComparator<T> const& comparator, bool* ok = nullptr, bool* removed = nullptr);
    T popLast(bool* ok = nullptr);

    /// Room for at least `n` elements; 0 gives the spare room back.
    void reserve(int n, bool* ok = nullptr);

    /// Exactly `n` elements in exactly that much room; new ones are value-initialised.
    void resize(int n, bool* ok = nullptr);

    /// Both leave the valid flag alone. `clear()` keeps the room of a body that is not shared.
    void clear();
    void destroy() { body_ = sharedEmpty(); }

    /// These treat the operand as a set: only what the left side does not hold yet is appended.
    Array& operator+=(Array const& other);
    Array operator+(T const& value) const;
    Array operator+(Array const& other) const;
    Array operator-(Array const& other) const;

    /// Stands for "no value", as a default argument or a result.
    static Array& sharedInvalid();

    /// What a bad index yields.
    static T* dummy();

private:
    using Body = RefCountedArray<T>;

    /// The body of every empty array of this element type.
    class EmptyRefNoRemove final : public Body
    {
    public:
        EmptyRefNoRemove() : Body(typename Body::Uncounted()) {}
        void removeReference() override {}
    };

    static Ref<Body> sharedEmpty();

    bool hasIndex_(int index) const { return index >= 0 && index < count(); }
    bool ownsRoomFor_(std::int64_t n) const { return !isShared() && body_->slots() >= n; }

    /// False, with `ok` cleared, for an invalid array.
    bool checkValid_(bool* ok) const;

    /// Moves to a new body of `slots` places that `fill(newBody, oldElements)` fills while the old one is still
    /// whole. Without memory the array stays on the old body and turns invalid.
    template <class Fill>
    bool rebuild_(std::int64_t slots, bool* ok, Fill fill);

    /// `rebuild_` with the first `keep` elements.
    bool reallocate_(int slots, int keep, bool* ok);

    Ref<Body> body_ = sharedEmpty();
    bool valid_ = true;
};

} // namespace velora::common

#include "common/containers/Array.inl"
