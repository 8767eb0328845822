// Private to the layer.
#pragma once

#include "platform/core/Threads.h"

namespace velora::platform {

/// The mutex over a device's state, for `std::lock_guard`, and the means to wait until that state changes.
class StateLock
{
public:
    StateLock() = default;
    ~StateLock()
    {
        if (conditionValid_)
            Vantrel_PAL_ConditionDestroy(&changed_);
        if (mutexValid_)
            Vantrel_PAL_MutexDestroy(&mutex_);
    }
    StateLock(StateLock const&) = delete;
    StateLock& operator=(StateLock const&) = delete;

    bool isValid() const { return mutexValid_ && conditionValid_; }

    void lock() { Vantrel_PAL_MutexLock(&mutex_); }
    void unlock() { Vantrel_PAL_MutexUnlock(&mutex_); }

    // The rest is for the thread that holds the lock. A wait may end without a reason.
    void wakeAll() { Vantrel_PAL_ConditionWakeAll(&changed_); }
    void wait() { Vantrel_PAL_ConditionWait(&changed_, &mutex_); }
    void waitUntil(std::int64_t ticks) { Vantrel_PAL_ConditionWaitUntil(&changed_, &mutex_, ticks); }

    template <class Call>
    void unlocked(Call call)
    {
        unlock();
        call();
        lock();
    }

private:
    Vantrel_PAL_Mutex mutex_{};
    Vantrel_PAL_Condition changed_{};
    bool const mutexValid_ = Vantrel_PAL_MutexInit(&mutex_) == 0;
    bool const conditionValid_ = Vantrel_PAL_ConditionInit(&changed_) == 0;
};

} // namespace velora::platform
