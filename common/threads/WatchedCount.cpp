/*
 * Implements a count with a platform mutex and a condition that is signalled when the count rises
 * from zero to positive. Setters and waiters take the same lock through Hold, and each waiter
 * tests the count again after waking. The rise counter lets a waiter that takes nothing notice a
 * rise that was already undone.
 */
#include "common/threads/WatchedCount.h"

#include "platform/core/Clock.h"

#include <climits>

namespace velora::common {

/// Waiters are woken under this lock, so a waiter may destroy the object as soon as its wait has returned.
class WatchedCount::Hold
{
public:
    explicit Hold(WatchedCount& owner) : mutex_(owner.mutex_) { Vantrel_PAL_MutexLock(&mutex_); }
    ~Hold() { Vantrel_PAL_MutexUnlock(&mutex_); }
    Hold(Hold const&) = delete;
    Hold& operator=(Hold const&) = delete;

private:
    Vantrel_PAL_Mutex& mutex_;
};

WatchedCount::WatchedCount(int count)
    : count_(count),
      mutexValid_(Vantrel_PAL_MutexInit(&mutex_) == 0),
      conditionValid_(Vantrel_PAL_ConditionInit(&becamePositive_) == 0)
{}

WatchedCount::~WatchedCount()
{
    if (conditionValid_)
        Vantrel_PAL_ConditionDestroy(&becamePositive_);
    if (mutexValid_)
        Vantrel_PAL_MutexDestroy(&mutex_);
}

void WatchedCount::set(int count)
{
    Hold const hold(*this);
    // Waking before the store is harmless: a woken waiter needs the mutex, which is held until the
    // new count is in place.
    if (count_ <= 0 && count > 0)
        announceRise_();
    count_ = count;
}

void WatchedCount::increment()
{
    Hold const hold(*this);
    // From 0, the first increment wakes all waiters and the second wakes none, as those waiters
    // are already on their way to test the count. At INT_MAX further increments are dropped.
    if (count_ < INT_MAX && ++count_ == 1)
        announceRise_();
}

bool WatchedCount::waitAndTake(int milliseconds, int take)
{
    Hold const hold(*this);
    auto const isReady = [&, risesBefore = rises_] { return count_ > 0 || (take == 0 && rises_ != risesBefore); };
    if (milliseconds < 0) {
        while (!isReady())
            Vantrel_PAL_ConditionWait(&becamePositive_, &mutex_);
    } else if (milliseconds > 0 && !isReady()) {
        // The deadline is fixed once, so waking up without success does not lengthen the wait.
        std::int64_t const deadline =
            Vantrel_PAL_TimerGetTickCount() + milliseconds * Vantrel_PAL_TimerGetTickResolution() / 1000;
        while (!isReady() && Vantrel_PAL_ConditionWaitUntil(&becamePositive_, &mutex_, deadline)) {
        }
    }
    // Tested once more after a timeout, so a count that arrived at the last moment is still taken.
    if (!isReady())
        return false;
    count_ -= take;
    return true;
}

void WatchedCount::announceRise_()
{
    ++rises_;
    Vantrel_PAL_ConditionWakeAll(&becamePositive_);
}

} // namespace velora::common
