#pragma once

#include "platform/core/Atomic.h"

namespace velora::common {

/// Base of every object that `Ref` points to. The count is atomic, so references may live in different threads.
class RefCountedObject
{
public:
    RefCountedObject(RefCountedObject const&) = delete;
    RefCountedObject& operator=(RefCountedObject const&) = delete;
    virtual ~RefCountedObject() = default;

    void addReference()
    {
        if (isCounted())
            QV_PAL_Atomic_Increment(&referenceCount_);
    }

    /// Deletes the object with its last reference.
    virtual void removeReference()
    {
        if (dropReference())
            delete this;
    }

    /// True above one reference, and for an uncounted object, which belongs to everybody.
    bool isShared() const
    {
        std::int32_t const count = QV_PAL_Atomic_Get_S32(&referenceCount_);
        return count > 1 || count == kUncounted;
    }

    bool isCounted() const { return referenceCount_.load(std::memory_order_relaxed) != kUncounted; }

protected:
    /// Marks a static object that all threads share. It is never written, so they never contend for it.
    struct Uncounted
    {};

    RefCountedObject() = default;
    explicit RefCountedObject(Uncounted) : referenceCount_(kUncounted) {}

    /// True when that was the last reference.
    bool dropReference() { return QV_PAL_Atomic_Decrement(&referenceCount_) == 0; }

private:
    static constexpr std::int32_t kUncounted = -1;

    QV_PAL_AtomicS32 referenceCount_{0};
};

} // namespace velora::common
