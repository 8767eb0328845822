// Arithmetic on time stamps. A time stamp is a reading of the platform's millisecond clock, which has 32 bits and so
// wraps every 49.7 days: every reading is a time, 0 included, and only `kNoTimeStamp` is none. A library that runs for
// months meets the wrap, so times are moved and compared modulo the clock, here and nowhere else.
#pragma once

#include "audio/api/Common.h"

#include <cstdint>

namespace velora::audio {

/// `stamp` moved by `milliseconds`, either way, and read on the clock's face; none stays none.
constexpr long long moveTimeStamp(long long stamp, long long milliseconds)
{
    // Unsigned, so that even a stamp from outside the clock's range cannot overflow.
    return stamp == kNoTimeStamp ? stamp
                                 : static_cast<long long>(static_cast<std::uint32_t>(
                                       static_cast<std::uint64_t>(stamp) + static_cast<std::uint64_t>(milliseconds)));
}

/// How much later `later` is than `earlier`, negative when it is earlier. Times that are compared must lie less than
/// half a turn apart, 24.8 days. Neither may be `kNoTimeStamp`.
constexpr long long timeStampDistance(long long later, long long earlier)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
}

/// True when `stamp` is `time` or later.
constexpr bool hasReached(long long stamp, long long time)
{
    return timeStampDistance(stamp, time) >= 0;
}

} // namespace velora::audio
