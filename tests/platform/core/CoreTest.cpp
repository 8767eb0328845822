/*
 * Checks the platform layer's clocks, random numbers, number parsing and thread IDs against the
 * standard library or known values. The tests share no fixture; each sets up what it needs, such
 * as a seed or a mutex, and checks results rather than how they are reached.
 */
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/Text.h"
#include "platform/core/Threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

namespace {

TEST(Clock, SleepsAndTimedWaitsLastAsLongAsAskedOnEveryClock)
{
    using std::chrono::steady_clock;
    // The resolution is in ticks per second.
    std::int64_t const ticksPerMs = Vantrel_PAL_TimerGetTickResolution() / 1000;
    auto const start = steady_clock::now();
    std::uint32_t const startMs = Vantrel_PAL_getCurrentTime();
    std::int64_t const startTicks = Vantrel_PAL_TimerGetTickCount();

    Vantrel_PAL_msleep(10);
    EXPECT_GE(Vantrel_PAL_TimerGetTickCount() - startTicks, 10 * ticksPerMs);

    Vantrel_PAL_Mutex mutex;
    Vantrel_PAL_Condition condition;
    ASSERT_EQ(Vantrel_PAL_MutexInit(&mutex), 0);
    ASSERT_EQ(Vantrel_PAL_ConditionInit(&condition), 0);
    Vantrel_PAL_MutexLock(&mutex);
    // Nobody signals the condition, so the loop ends only at the deadline. An early wake-up just
    // waits again, and as the deadline is a point in time, that does not prolong the wait.
    while (Vantrel_PAL_ConditionWaitUntil(&condition, &mutex, startTicks + 31 * ticksPerMs)) {
    }
    Vantrel_PAL_MutexUnlock(&mutex);
    Vantrel_PAL_ConditionDestroy(&condition);
    Vantrel_PAL_MutexDestroy(&mutex);

    std::chrono::milliseconds const measured(Vantrel_PAL_getCurrentTime() - startMs);
    // The deadline was 31 ms after the start; one millisecond is left for rounding.
    EXPECT_GE(measured.count(), 30);
    // Whole milliseconds can show up to one too many: from 5.9 to 36.0 they count 31, though 30.1
    // have passed.
    EXPECT_LE(measured, steady_clock::now() - start + std::chrono::milliseconds(1));
}

TEST(Random, ASeedRepeatsAnEvenlySpreadSequence)
{
    Vantrel_PAL_srand(7);
    int const first = Vantrel_PAL_rand();
    int lowBits[4] = {};
    int highBits[4] = {};
    for (int draw = 0; draw < 4000; ++draw) {
        int const value = Vantrel_PAL_rand();
        // A negative value would index outside the bins.
        ASSERT_GE(value, 0);
        ++lowBits[value % 4];
        // The top two of the 31 value bits, so 0 to 3. Together with the remainder this checks
        // both ends of the number.
        ++highBits[value >> 29];
    }
    for (int bin = 0; bin < 4; ++bin) {
        EXPECT_NEAR(lowBits[bin], 1000, 120);
        EXPECT_NEAR(highBits[bin], 1000, 120);
    }
    Vantrel_PAL_srand(7);
    EXPECT_EQ(Vantrel_PAL_rand(), first);
}

TEST(Text, NumbersThatDoNotFitSaturate)
{
    EXPECT_EQ(Vantrel_PAL_atoi32(" -12x"), -12);
    // This is 2^32 + 1, which would come out as 1 if it were merely cut to 32 bits. The next one
    // does not even fit into 64.
    EXPECT_EQ(Vantrel_PAL_atoi32("4294967297"), INT32_MAX);
    EXPECT_EQ(Vantrel_PAL_atoi32("-99999999999999999999999"), INT32_MIN);
}

TEST(ThreadId, IsNotReusedAfterAThreadHasEnded)
{
    // 0 must not be anybody's ID, and asking twice must give the same one, so the set starts with
    // two members. Three threads make it five.
    std::set<unsigned int> ids{0, Vantrel_PAL_ThreadGetCurrentID(), Vantrel_PAL_ThreadGetCurrentID()};
    // Each thread has ended before the next starts, which is when the system may hand out the same
    // thread handle again.
    for (int round = 0; round < 3; ++round)
        std::thread([&] { ids.insert(Vantrel_PAL_ThreadGetCurrentID()); }).join();
    EXPECT_EQ(ids.size(), 5U);
}

} // namespace
