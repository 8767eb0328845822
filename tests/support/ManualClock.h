#pragma once

#include <cstdint>

namespace velora::test {

/// While it exists the platform's time stands still until the test moves it, and timed waits end by that time.
/// `Vantrel_PAL_msleep` stays real, since spin waits use it. Make it before the objects that read the time.
class ManualClock
{
public:
    explicit ManualClock(std::int64_t startMs = 1000);
    ~ManualClock();
    ManualClock(ManualClock const&) = delete;
    ManualClock& operator=(ManualClock const&) = delete;

    std::int64_t now() const;
    void set(std::int64_t milliseconds);
    void advance(std::int64_t milliseconds) { set(now() + milliseconds); }

    /// Waits until `count` threads are in a timed wait that ends after the present time. After `advance()` this
    /// means that a periodic thread has done the work that fell due.
    [[nodiscard]] bool waitForSleepers(int count) const;
};

} // namespace velora::test
