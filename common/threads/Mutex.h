#pragma once

#include "common/threads/Annotations.h"
#include "platform/core/Threads.h"

#include <atomic>

// Debug and sanitizer builds stop at a misuse of a lock that a release build would let pass in silence.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZQ_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZQ_CHECKED_BUILD 1
#endif
#endif
#ifndef ZQ_CHECKED_BUILD
#define ZQ_CHECKED_BUILD 0
#endif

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

    /// Aborts, saying why, unless the calling thread holds it exactly once.
    void expectSingleHold() const;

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

/// Gives the mutex up until the end of the scope, to call a neighbour. Anything that the mutex guards may have changed
/// afterwards. The caller must hold it exactly once: a second hold would keep it locked while the neighbour runs, which
/// breaks the lock order, so checked builds abort there.
class ZQ_SCOPED_CAPABILITY ScopedUnlock
{
public:
    explicit ScopedUnlock(Mutex& mutex) ZQ_RELEASE(mutex) : mutex_(mutex)
    {
        if (ZQ_CHECKED_BUILD)
            mutex_.expectSingleHold();
        mutex_.unlock();
    }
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
