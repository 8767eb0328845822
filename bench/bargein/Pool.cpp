/*
 * Runs queued jobs on a fixed set of threads. One mutex guards the queue, the running count, the
 * failure and the leaving flag; one condition variable serves both workers and waiters, so changes
 * wake all of them.
 */
#include "bench/bargein/Pool.h"

#include <utility>

namespace velora::bench {

Pool::Pool(int threads)
{
    for (int n = 0; n < threads; ++n)
        threads_.emplace_back(&Pool::run_, this);
}

Pool::~Pool()
{
    {
        std::lock_guard const lock(mutex_);
        leaving_ = true;
    }
    changed_.notify_all();
    // Workers leave only once the queue is empty, so jobs still queued run before the join ends.
    for (std::thread& thread : threads_)
        thread.join();
}

void Pool::submit(Job job)
{
    {
        std::lock_guard const lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void Pool::wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (jobs_.empty() && running_ == 0) || failure_; });
    if (std::exception_ptr const failure = std::exchange(failure_, nullptr)) {
        // Queued jobs are dropped, but running ones may still write to the caller's results, so
        // they finish before the rethrow.
        jobs_.clear();
        changed_.wait(lock, [this] { return running_ == 0; });
        std::rethrow_exception(failure);
    }
}

void Pool::run_()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return leaving_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Counted under the same lock that took it from the queue, so wait() cannot mistake a job
        // just taken for finished work.
        ++running_;
        lock.unlock();
        try {
            job();
        } catch (...) {
            std::lock_guard const failed(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
        lock.lock();
        --running_;
        changed_.notify_all();
    }
}

} // namespace velora::bench
