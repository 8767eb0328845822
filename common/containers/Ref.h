#pragma once

#include <utility>

namespace velora::common {

/// A counted reference to a `RefCountedObject`, possibly null.
template <class T>
class Ref
{
public:
    Ref() = default;

    explicit Ref(T* object) : object_(object)
    {
        if (object_ != nullptr)
            object_->addReference();
    }

    Ref(Ref const& other) : Ref(other.object_) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

    ~Ref()
    {
        if (object_ != nullptr)
            object_->removeReference();
    }

    /// The new object is referenced before the old one is let go: the old one may be all that keeps `other` alive.
    Ref& operator=(Ref const& other) // NOLINT(bugprone-unhandled-self-assignment): equal pointers cover it
    {
        if (object_ != other.object_)
            Ref(other).swap(*this);
        return *this;
    }

    Ref& operator=(Ref&& other) noexcept
    {
        Ref(std::move(other)).swap(*this);
        return *this;
    }

    void swap(Ref& other) noexcept { std::swap(object_, other.object_); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

} // namespace velora::common
