#pragma once

#include "common/ResultCode.h"
#include "platform/core/Threads.h"

#include <array>

namespace velora::common {

/// A named thread that executes `run()`. The owner serialises `start()` and `join()`, and joins before the subclass
/// is destroyed.
class Thread
{
public:
    /// The system is shown as much of the name as it keeps.
    explicit Thread(char const* name) : Thread(name, "") {}

    /// Named by a class prefix and an instance name.
    Thread(char const* prefix, char const* instanceName);

    virtual ~Thread() = default;
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    /// Fails while an earlier run has not been joined.
    ResultCode start();

    /// Waits for `run()` to return. Succeeds at once when nothing was started; fails on the thread itself.
    ResultCode join();

    /// True from `start()` to `join()`.
    bool isStarted() const { return started_; }

protected:
    virtual void run() = 0;

private:
    std::array<char, 64> name_{};
    Vantrel_PAL_Thread native_{};
    bool started_ = false;
};

} // namespace velora::common
