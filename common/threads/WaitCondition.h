#pragma once

#include "common/threads/WatchedCount.h"

namespace velora::common {

/// A gate, closed at first. Any thread may close or open it; it has no owner and does not count.
class WaitCondition : public WatchedCount
{
public:
    WaitCondition() : WatchedCount(0) {}

    /// Closes the gate.
    void lock() { set(0); }

    /// Opens the gate.
    void unlock() { set(1); }

    /// True once the gate is open, however briefly: it may be closed again by then. False when the time ran out first.
    bool wait(int milliseconds = kForever) { return waitAndTake(milliseconds, 0); }
};

} // namespace velora::common
