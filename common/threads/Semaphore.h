#pragma once

#include "common/threads/WatchedCount.h"

namespace velora::common {

/// A counting semaphore. Any thread may call any operation.
class Semaphore : public WatchedCount
{
public:
    explicit Semaphore(int count = 0) : WatchedCount(count) {}

    /// Takes one signal; false when none came within the time, measured on the monotonic clock.
    bool wait(int milliseconds = kForever) { return waitAndTake(milliseconds, 1); }
    void signal() { increment(); }

    /// Forgets the signals that nobody has taken.
    void reset() { set(0); }
};

} // namespace velora::common
