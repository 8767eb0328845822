/*
 * Every reading comes from the one CLOCK_MONOTONIC counter in ticks, which the millisecond clock
 * divides down and the sleep extends into a deadline.
 */
#include "platform/core/Clock.h"

#include "platform/core/Ticks.h"

#include <cerrno>

using namespace velora::platform;

namespace {

std::int64_t monotonicTicks()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return toTicks(now);
}

} // namespace

std::uint32_t Vantrel_PAL_getCurrentTime()
{
    // The cast keeps the low 32 bits: 4294967296 ms reads as 0.
    return static_cast<std::uint32_t>(monotonicTicks() / kTicksPerMillisecond);
}

std::int64_t Vantrel_PAL_TimerGetTickCount()
{
    return monotonicTicks();
}

std::int64_t Vantrel_PAL_TimerGetTickResolution()
{
    return kTicksPerSecond;
}

void Vantrel_PAL_msleep(std::uint32_t milliseconds)
{
    // An absolute deadline, so that the host's signals neither shorten nor stretch the sleep.
    timespec const deadline = toTimespec(monotonicTicks() + milliseconds * kTicksPerMillisecond);
    // The error is the return value, not errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}
