#include "tests/support/LockProbe.h"

#include "platform/core/Clock.h"
#include "platform/core/Threads.h"
#include "tests/support/Original.h"

#include <atomic>

namespace velora::test {

struct sProbeAccess
{
    static void fire(LockProbe& probe) { probe.fire_(); }
    static void halted(LockProbe& probe) { probe.halted_.set(); }
};

} // namespace velora::test

namespace {

using velora::test::LockProbe;
using velora::test::sProbeAccess;

/// The platform mutexes that this thread holds. A condition's wait releases its mutex only for the time of the wait.
thread_local int tHeld = 0;

std::atomic<LockProbe*> gArmed{nullptr};
std::atomic<std::thread::id> gWatched{};
std::atomic<LockProbe*> gActing{nullptr};
std::atomic<std::thread::id> gActor{};

} // namespace

void Vantrel_PAL_MutexLock(Vantrel_PAL_Mutex* mutex)
{
    ORIGINAL(Vantrel_PAL_MutexLock)(mutex);
    ++tHeld;
}

void Vantrel_PAL_MutexUnlock(Vantrel_PAL_Mutex* mutex)
{
    ORIGINAL(Vantrel_PAL_MutexUnlock)(mutex);
    if (--tHeld > 0 || gArmed.load() == nullptr || gWatched.load() != std::this_thread::get_id())
        return;
    if (LockProbe* const probe = gArmed.exchange(nullptr))
        sProbeAccess::fire(*probe);
}

void Vantrel_PAL_msleep(std::uint32_t milliseconds)
{
    if (LockProbe* const probe = gActing.load(); probe != nullptr && gActor.load() == std::this_thread::get_id())
        sProbeAccess::halted(*probe);
    ORIGINAL(Vantrel_PAL_msleep)(milliseconds);
}

namespace velora::test {

void LockProbe::armHere(std::function<void()> action)
{
    action_ = std::move(action);
    gWatched = std::this_thread::get_id();
    gArmed = this;
}

void LockProbe::fire_()
{
    fired_ = true;
    gActing = this;
    actor_ = std::thread([this] {
        gActor = std::this_thread::get_id();
        action_();
        halted_.set();
    });
    EXPECT_TRUE(halted_.wait()) << "the action neither ended nor waited";
}

bool LockProbe::join()
{
    LockProbe* armed = this;
    gArmed.compare_exchange_strong(armed, nullptr);
    if (actor_.joinable())
        actor_.join();
    LockProbe* acting = this;
    if (gActing.compare_exchange_strong(acting, nullptr))
        gActor = std::thread::id();
    return fired_;
}

} // namespace velora::test
