// The stopwatch.
#include "audio/stream/AudioTools.h"
#include "platform/core/Clock.h"

namespace velora::audio {

namespace {

/// In ticks per second: a counter has to be finer than this to be preferred to the millisecond clock.
constexpr std::int64_t kCoarseResolution = 100;

constexpr std::uint32_t kUnitsPerMillisecond = AudioTools::kTimeUnitsPerSecond / 1000;

} // namespace

AudioTools::AudioTools()
    : tickResolution_(Vantrel_PAL_TimerGetTickResolution()),
      tickMode_(tickResolution_ > kCoarseResolution),
      startTicks_(tickMode_ ? Vantrel_PAL_TimerGetTickCount() : 0),
      startTime_(tickMode_ ? 0 : Vantrel_PAL_getCurrentTime())
{}

std::uint32_t AudioTools::getElapsedTime() const
{
    if (!tickMode_)
        return (Vantrel_PAL_getCurrentTime() - startTime_) * kUnitsPerMillisecond;
    std::int64_t const now = Vantrel_PAL_TimerGetTickCount();
    return now < startTicks_ ? 0 : ticksToTime_(now - startTicks_);
}

std::uint32_t AudioTools::getCurrentTime() const
{
    return tickMode_ ? ticksToTime_(Vantrel_PAL_TimerGetTickCount())
                     : Vantrel_PAL_getCurrentTime() * kUnitsPerMillisecond;
}

std::uint32_t AudioTools::ticksToTime_(std::int64_t ticks) const
{
    // The whole seconds are scaled apart: scaling all ticks of a nanosecond counter would overflow after a day.
    std::int64_t const seconds = ticks / tickResolution_;
    std::int64_t const rest = ticks % tickResolution_;
    return static_cast<std::uint32_t>(seconds * kTimeUnitsPerSecond + rest * kTimeUnitsPerSecond / tickResolution_);
}

} // namespace velora::audio
