#pragma once

#include "common/containers/Ref.h"
#include "common/containers/RefCountedObject.h"

#include <new>
#include <type_traits>

namespace velora::common {

/// The record that all owners of one object share. Its reference count is the number of owners, and it takes the
/// object with it.
class SharedPtrHelper final : public RefCountedObject
{
public:
    template <class T>
    explicit SharedPtrHelper(T* object)
        : object_(object), delete_([](void const* owned) { delete static_cast<T const*>(owned); })
    {}

    ~SharedPtrHelper() override { delete_(object_); }

private:
    void const* const object_;
    void (*const delete_)(void const*);
};

/// Shared ownership of one heap object. Pointers that share it may live in different threads; one pointer belongs to
/// one thread at a time, and the object itself is not protected.
template <class T>
class SharedPtr
{
public:
    SharedPtr() = default;

    /// Takes `object` over. When there is no memory for the record it is deleted at once and the pointer is empty.
    explicit SharedPtr(T* object)
    {
        if (object == nullptr)
            return;
        record_ = Ref<SharedPtrHelper>(new (std::nothrow) SharedPtrHelper(object));
        if (record_)
            object_ = object;
        else
            delete object;
    }

    template <class Derived, class = std::enable_if_t<std::is_convertible_v<Derived*, T*>>>
    SharedPtr(SharedPtr<Derived> const& other) : record_(other.record_), object_(other.object_)
    {}

    SharedPtr(SharedPtr const&) = default;
    ~SharedPtr() = default;

    SharedPtr& operator=(SharedPtr other)
    {
        record_.swap(other.record_);
        std::swap(object_, other.object_);
        return *this;
    }

    /// Another owner that sees the object as a U. `castPtr` is the object as its own typed conversion gave it, so null
    /// (an object of another type) gives an empty pointer.
    template <class U>
    SharedPtr<U> downcast(U const* castPtr) const
    {
        SharedPtr<U> result;
        if (castPtr != nullptr && object_ != nullptr) {
            result.record_ = record_;
            result.object_ = const_cast<U*>(castPtr);
        }
        return result;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    template <class>
    friend class SharedPtr;

    Ref<SharedPtrHelper> record_;
    T* object_ = nullptr;
};

} // namespace velora::common
