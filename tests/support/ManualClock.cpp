#include "tests/support/ManualClock.h"

#include "platform/core/Clock.h"
#include "platform/core/Threads.h"
#include "tests/support/Original.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace {

constexpr std::int64_t kRealTime = -1;

std::atomic<std::int64_t> gNowMs{kRealTime};

std::mutex gDeadlinesMutex;
std::map<std::thread::id, std::int64_t> gDeadlines; ///< of the threads that are in a timed wait, in ticks

std::int64_t ticksOf(std::int64_t milliseconds)
{
    return milliseconds * (Vantrel_PAL_TimerGetTickResolution() / 1000);
}

} // namespace

std::uint32_t Vantrel_PAL_getCurrentTime()
{
    std::int64_t const now = gNowMs.load(std::memory_order_relaxed);
    return now == kRealTime ? ORIGINAL(Vantrel_PAL_getCurrentTime)() : static_cast<std::uint32_t>(now);
}

std::int64_t Vantrel_PAL_TimerGetTickCount()
{
    std::int64_t const now = gNowMs.load(std::memory_order_relaxed);
    return now == kRealTime ? ORIGINAL(Vantrel_PAL_TimerGetTickCount)() : ticksOf(now);
}

bool Vantrel_PAL_ConditionWaitUntil(Vantrel_PAL_Condition* condition, Vantrel_PAL_Mutex* mutex, std::int64_t deadline)
{
    auto const waitUntil = ORIGINAL(Vantrel_PAL_ConditionWaitUntil);
    std::int64_t const now = gNowMs.load(std::memory_order_relaxed);
    if (now == kRealTime)
        return waitUntil(condition, mutex, deadline);
    if (ticksOf(now) >= deadline)
        return false;
    {
        std::lock_guard const lock(gDeadlinesMutex);
        gDeadlines[std::this_thread::get_id()] = deadline;
    }
    // A wait may end without a reason, so the caller comes back and meets the test's clock again.
    waitUntil(condition, mutex, ORIGINAL(Vantrel_PAL_TimerGetTickCount)() + ticksOf(1));
    std::lock_guard const lock(gDeadlinesMutex);
    gDeadlines.erase(std::this_thread::get_id());
    return true;
}

namespace velora::test {

ManualClock::ManualClock(std::int64_t startMs)
{
    std::lock_guard const lock(gDeadlinesMutex);
    gDeadlines.clear();
    gNowMs = startMs;
}

ManualClock::~ManualClock()
{
    gNowMs = kRealTime;
}

std::int64_t ManualClock::now() const
{
    return gNowMs;
}

void ManualClock::set(std::int64_t milliseconds)
{
    gNowMs = milliseconds;
}

bool ManualClock::waitForSleepers(int count) const
{
    return eventually([&] {
        std::lock_guard const lock(gDeadlinesMutex);
        return std::count_if(gDeadlines.begin(), gDeadlines.end(),
                             [&](auto const& sleeper) { return sleeper.second > ticksOf(now()); }) >= count;
    });
}

} // namespace velora::test
