#pragma once

#include "platform/core/Threads.h"

namespace velora::common {

/// A count that threads can wait on until it is positive: the common body of `Semaphore` and `WaitCondition`.
class WatchedCount
{
public:
    static constexpr int kForever = -1;

    WatchedCount(WatchedCount const&) = delete;
    WatchedCount& operator=(WatchedCount const&) = delete;

    bool isValid() const { return mutexValid_ && conditionValid_; }

protected:
    explicit WatchedCount(int count);
    ~WatchedCount();

    void set(int count);
    void increment();

    /// Waits until the count is positive and subtracts `take`; false when the time ran out first. A waiter that
    /// takes nothing is also content with a count that was positive in the meantime.
    bool waitAndTake(int milliseconds, int take);

private:
    class Hold;

    void announceRise_();

    Vantrel_PAL_Mutex mutex_{};
    Vantrel_PAL_Condition becamePositive_{};
    int count_;
    unsigned int rises_ = 0; ///< how often the count has become positive
    bool const mutexValid_;
    bool const conditionValid_;
};

} // namespace velora::common
