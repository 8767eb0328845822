// Acting at the moment a module has let go of its mutex to call a neighbour.
#pragma once

#include "tests/support/Wait.h"

#include <functional>
#include <thread>

namespace velora::test {

/// Armed on a thread, it waits for that thread to release the last platform mutex that it holds, which is where a
/// module calls a neighbour. There it runs the action on a thread of its own, and lets the armed thread go on once the
/// action has ended or sleeps, as a polled wait for that very thread does. Then both go on side by side. One at a time.
class LockProbe
{
public:
    LockProbe() = default;
    ~LockProbe() { join(); }
    LockProbe(LockProbe const&) = delete;
    LockProbe& operator=(LockProbe const&) = delete;

    /// From the thread to watch, while it holds no platform mutex or only the ones it will release.
    void armHere(std::function<void()> action);

    /// Waits for the action. False when the watched thread never let go of its locks.
    bool join();

private:
    friend struct sProbeAccess;

    void fire_();

    std::function<void()> action_;
    std::thread actor_;
    Event halted_;
    bool fired_ = false;
};

} // namespace velora::test
