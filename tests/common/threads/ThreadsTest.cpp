/*
 * Checks the mutex, semaphore, gate and thread classes, mostly with a second thread that blocks
 * while the test acts. Where a timed wait must really sleep, a ManualClock replaces real time: the
 * test waits until the sleepers are there and only then moves the clock.
 */
#include "common/threads/Mutex.h"
#include "common/threads/Semaphore.h"
#include "common/threads/Thread.h"
#include "common/threads/WaitCondition.h"
#include "tests/support/Containers.h"
#include "tests/support/ManualClock.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <pthread.h>

namespace velora::common {
namespace {

// The async policy forces a new thread. A deferred call would run inside get() on the caller's own
// thread, where a recursive mutex lets it in. The future's destructor also waits for the call to
// end.
template <class Call>
auto inThread(Call call)
{
    return std::async(std::launch::async, call);
}

// `body` must be set before start(), because run() calls it on the new thread and an empty
// function would throw there.
class Worker final : public Thread
{
public:
    Worker(char const* prefix, char const* instanceName) : Thread(prefix, instanceName) {}

    std::function<void()> body;

private:
    void run() override { body(); }
};

TEST(Mutex, IsRecursiveAndLockedOnlyForItsHolder)
{
    Mutex mutex;
    {
        ScopedLock const outer(mutex);
        {
            ScopedLock const inner(mutex);
            EXPECT_TRUE(mutex.isLocked());
        }
        EXPECT_TRUE(mutex.isLocked());
        // isLocked() answers for the calling thread, so another thread sees false although the
        // mutex is held.
        EXPECT_FALSE(inThread([&] { return mutex.isLocked(); }).get());

        // The inner get() returns only if the other thread obtains the mutex, so this would hang
        // if unlocked() did not release it.
        unlocked(mutex, [&] { inThread([&] { ScopedLock const other(mutex); }).get(); });
        EXPECT_TRUE(mutex.isLocked());
    }
    EXPECT_FALSE(mutex.isLocked());
}

TEST(ScopedUnlock, StopsACheckedBuildUnlessItReleasesTheMutex)
{
    if (!ZQ_CHECKED_BUILD)
        GTEST_SKIP() << "only debug and sanitizer builds check";
    Mutex mutex;
    auto const unlockHeld = [&](int holds) {
        for (int hold = 0; hold < holds; ++hold)
            mutex.lock();
        unlocked(mutex, [] {});
    };
    // The death test runs the call in a child process, so the holds taken there do not stay on
    // this process's mutex.
    EXPECT_DEATH(unlockHeld(2), "holds the mutex 2 times, not once");
    EXPECT_DEATH(unlockHeld(0), "holds the mutex 0 times, not once");
}

TEST(Mutex, KeepsOtherThreadsOut)
{
    Mutex mutex;
    int count = 0;
    auto const countUp = [&] {
        for (int round = 0; round < 20000; ++round) {
            ScopedLock const outer(mutex);
            // Reading and storing are split so that a second thread in between would lose a count.
            // That would happen if the end of the inner lock released the outer hold too.
            int const seen = count;
            {
                ScopedLock const inner(mutex);
            }
            count = seen + 1;
        }
    };
    auto other = inThread(countUp);
    countUp();
    other.get();
    EXPECT_EQ(count, 40000);
}

TEST(Semaphore, CountsSignalsUntilItIsReset)
{
    // The initial 1 and one signal make 2, so two waits succeed and the third runs out.
    Semaphore semaphore(1);
    semaphore.signal();
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_TRUE(semaphore.wait(1));
    EXPECT_FALSE(semaphore.wait(1));

    semaphore.signal();
    semaphore.reset();
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(Semaphore, EachSignalReleasesOneWait)
{
    Semaphore semaphore;
    auto const take = [&] {
        // Two threads take 2000 each, just the 4000 signals given. A lost signal would leave one
        // of them waiting, an extra one would let the last wait succeed.
        for (int round = 0; round < 2000; ++round)
            ASSERT_TRUE(semaphore.wait());
    };
    auto first = inThread(take);
    auto second = inThread(take);
    for (int round = 0; round < 4000; ++round)
        semaphore.signal();
    first.get();
    second.get();
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(Semaphore, ATimedWaitEndsWithASignalOrAtItsDeadline)
{
    test::ManualClock clock;
    Semaphore semaphore;
    auto signalled = inThread([&] { return semaphore.wait(INT_MAX); });
    EXPECT_TRUE(clock.waitForSleepers(1));
    // One unit before the deadline the waiter must still be asleep; a deadline that overflowed
    // would have ended the wait already.
    clock.advance(INT_MAX - 1);
    EXPECT_TRUE(clock.waitForSleepers(1));
    semaphore.signal();
    EXPECT_TRUE(signalled.get());

    clock.advance(1);
    auto timedOut = inThread([&] { return semaphore.wait(50); });
    // The clock may move only once the thread sleeps. Otherwise the deadline would be counted from
    // the later time and never be reached.
    EXPECT_TRUE(clock.waitForSleepers(1));
    clock.advance(50);
    EXPECT_FALSE(timedOut.get());
}

TEST(WaitCondition, StaysOpenUntilItIsClosed)
{
    WaitCondition gate;
    EXPECT_FALSE(gate.wait(0));
    auto waiter = inThread([&] { return gate.wait(); });
    gate.unlock();
    // Openings are not counted: after two unlocks a single lock() closes the gate.
    gate.unlock();
    EXPECT_TRUE(waiter.get());
    EXPECT_TRUE(gate.wait(0));
    gate.lock();
    EXPECT_FALSE(gate.wait(1));
}

TEST(WaitCondition, ABriefOpeningReleasesEveryWaiter)
{
    test::ManualClock clock;
    WaitCondition gate;
    auto first = inThread([&] { return gate.wait(50); });
    auto second = inThread([&] { return gate.wait(50); });
    EXPECT_TRUE(clock.waitForSleepers(2));
    // The gate may be closed again before a waiter wakes, yet both must report the opening. Moving
    // the clock makes a waiter that missed it return false instead of hanging.
    gate.unlock();
    gate.lock();
    clock.advance(50);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
}

TEST(Thread, RunsOncePerStartAndJoin)
{
    Worker worker("Worker", nullptr);
    int runs = 0;
    worker.body = [&] {
        ++runs;
        // A thread that joined itself would wait forever, so the call is refused.
        EXPECT_EQ(worker.join(), RC_ERROR);
    };
    EXPECT_EQ(worker.join(), RC_OK);
    for (int round = 1; round <= 2; ++round) {
        ASSERT_EQ(worker.start(), RC_OK);
        // A second start is refused until join(), even if the body has already ended.
        EXPECT_EQ(worker.start(), RC_ERROR);
        EXPECT_EQ(worker.join(), RC_OK);
        EXPECT_EQ(runs, round);
    }
}

bool isBlocked(int signal)
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

TEST(Thread, ShowsItsNameAndLeavesSignalsToTheHost)
{
    Worker worker("Input_", "microphone_array");
    worker.body = [] {
        // Linux thread names hold 15 characters and the terminator, so the 6 of the prefix leave
        // room for 9 of "microphone_array".
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        EXPECT_STREQ(name, "Input_microphon");
        EXPECT_TRUE(isBlocked(SIGTERM));
        EXPECT_FALSE(isBlocked(SIGSEGV));
    };
    ASSERT_EQ(worker.start(), RC_OK);
    EXPECT_FALSE(isBlocked(SIGTERM));
    worker.join();
}

} // namespace
} // namespace velora::common
