// Private to the platform layer: one tick is a microsecond of CLOCK_MONOTONIC.
#pragma once

#include <cstdint>
#include <ctime>

namespace velora::platform {

constexpr std::int64_t kTicksPerSecond = 1'000'000;
constexpr std::int64_t kTicksPerMillisecond = kTicksPerSecond / 1000;
constexpr std::int64_t kNanosecondsPerTick = 1'000'000'000 / kTicksPerSecond;

inline std::int64_t toTicks(timespec const& time)
{
    return time.tv_sec * kTicksPerSecond + time.tv_nsec / kNanosecondsPerTick;
}

inline timespec toTimespec(std::int64_t ticks)
{
    timespec time{};
    time.tv_sec = static_cast<std::time_t>(ticks / kTicksPerSecond);
    time.tv_nsec = static_cast<long>(ticks % kTicksPerSecond * kNanosecondsPerTick);
    return time;
}

} // namespace velora::platform
