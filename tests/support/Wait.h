// Waiting for something that another thread does. The time limit only turns a hang into a failure.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velora::test {

constexpr std::chrono::seconds kPatience{30};

/// A flag that one thread sets and others wait for.
class Event
{
public:
    void set()
    {
        std::lock_guard const lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }

    bool isSet() const
    {
        std::lock_guard const lock(mutex_);
        return set_;
    }

    bool wait() const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [this] { return set_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

/// True as soon as `condition()` holds: for a state that no event announces.
template <class Condition>
[[nodiscard]] bool eventually(Condition condition)
{
    auto const deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace velora::test
