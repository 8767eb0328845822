#include "common/threads/Mutex.h"

#include <cstdio>
#include <cstdlib>

namespace velora::common {

Mutex::Mutex() : valid_(Vantrel_PAL_MutexInit(&native_) == 0) {}

Mutex::~Mutex()
{
    if (valid_)
        Vantrel_PAL_MutexDestroy(&native_);
}

// The analysis cannot see that the platform's mutex is the capability.
ZQ_LOCK_ATTRIBUTE(no_thread_safety_analysis) void Mutex::lock()
{
    unsigned int const self = Vantrel_PAL_ThreadGetCurrentID();
    if (owner_.load(std::memory_order_relaxed) != self) {
        Vantrel_PAL_MutexLock(&native_);
        owner_.store(self, std::memory_order_relaxed);
    }
    ++depth_;
}

ZQ_LOCK_ATTRIBUTE(no_thread_safety_analysis) void Mutex::unlock()
{
    if (--depth_ > 0)
        return;
    owner_.store(0, std::memory_order_relaxed);
    Vantrel_PAL_MutexUnlock(&native_);
}

// Only the holder reads the depth, and a thread that does not hold the mutex sees an owner other than itself.
ZQ_LOCK_ATTRIBUTE(no_thread_safety_analysis) void Mutex::expectSingleHold() const
{
    int const holds = isLocked() ? depth_ : 0;
    if (holds == 1)
        return;
    std::fprintf(stderr, "ScopedUnlock: the calling thread holds the mutex %d times, not once.\n", holds);
    std::abort();
}

} // namespace velora::common
