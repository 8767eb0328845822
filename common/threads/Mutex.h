#pragma once

#include "common/threads/Annotations.h"
#include "platform/core/Threads.h"

#include <atomic>

namespace velora::common {

/// A recursive mutex. Take it with `ScopedLock`.
class ZQ_CAPABILITY Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(Mutex const&) = delete;
    Mutex& operator=(Mutex const&) = delete;

    void lock() ZQ_ACQUIRE();
    void unlock() ZQ_RELEASE();

    /// True when the calling thread holds it.
    bool isLocked() const { return owner_.load(std::memory_order_relaxed) == Vantrel_PAL_ThreadGetCurrentID(); }
    bool isValid() const { return valid_; }

private:
    Vantrel_PAL_Mutex native_{};

    /// A thread finds its own id here only if it wrote it itself, so no ordering is needed.
    std::atomic<unsigned int> owner_{0};
    int depth_ = 0;
    bool const valid_;
};

/// The one kind of mutex needs no interface of its own, and locking stays a direct call.
using IMutex = Mutex;

/// Holds a mutex until the end of the scope.
class ZQ_SCOPED_CAPABILITY ScopedLock
{
public:
    explicit ScopedLock(Mutex& mutex) ZQ_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~ScopedLock() ZQ_RELEASE() { mutex_.unlock(); }
    ScopedLock(ScopedLock const&) = delete;
    ScopedLock& operator=(ScopedLock const&) = delete;

private:
    Mutex& mutex_;
};

/// Gives one hold of a mutex up until the end of the scope, to call a neighbour. Anything that the mutex guards may
/// have changed afterwards.
class ZQ_SCOPED_CAPABILITY ScopedUnlock
{
public:
    explicit ScopedUnlock(Mutex& mutex) ZQ_RELEASE(mutex) : mutex_(mutex) { mutex_.unlock(); }
    ~ScopedUnlock() ZQ_RELEASE() { mutex_.lock(); }
    ScopedUnlock(ScopedUnlock const&) = delete;
    ScopedUnlock& operator=(ScopedUnlock const&) = delete;

private:
    Mutex& mutex_;
};

/// The result of `call()`, made with one hold of the mutex given up.
template <class Call>
auto unlocked(Mutex& mutex, Call call) ZQ_REQUIRES(mutex)
{
    ScopedUnlock const unlock(mutex);
    return call();
}

} // namespace velora::common
