// Threads for the work that needs no clock: hearing whole turns, cancelling their echo and decoding.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velora::bench {

class Pool
{
public:
    using Job = std::function<void()>;

    explicit Pool(int threads);
    ~Pool();
    Pool(Pool const&) = delete;
    Pool& operator=(Pool const&) = delete;

    /// Runs `job` on the next free thread. A job may submit more.
    void submit(Job job);

    /// Waits until every job submitted so far and those that they submitted have run; rethrows the first failure.
    void wait();

private:
    void run_();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    int running_ = 0;
    bool leaving_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

} // namespace velora::bench
