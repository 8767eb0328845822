#include "audio/endpoints/ChunkPacer.h"

#include "common/logging/Log.h"
#include "platform/core/Clock.h"

namespace velora::audio {
namespace {

using common::logging::LL_PLATFORM;

constexpr int kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1'000'000;

} // namespace

ChunkPacer::ChunkPacer(common::logging::LogModule const& log, int sampleRate, int samplesPerChannel)
    : log_(log), chunkUs_(samplesPerChannel * kUsPerSecond / sampleRate), dueTime_(Vantrel_PAL_getCurrentTime())
{}

void ChunkPacer::waitForNextChunk(common::WaitCondition& stopped)
{
    dueTime_ += static_cast<std::uint32_t>(chunkUs_ / kUsPerMs);
    fractionUs_ += static_cast<int>(chunkUs_ % kUsPerMs);
    if (fractionUs_ >= kUsPerMs) {
        LOG_AT(log_, LL_PLATFORM, "rounding error compensation (%dus)", fractionUs_);
        fractionUs_ -= kUsPerMs;
        ++dueTime_;
    }

    std::uint32_t const now = Vantrel_PAL_getCurrentTime();
    auto const timeToSleep = static_cast<int>(dueTime_ - now);
    LOG_AT(log_, LL_PLATFORM, "timeToSleep=%d.", timeToSleep);
    if (timeToSleep > 0) {
        stopped.wait(timeToSleep);
        LOG_AT(log_, LL_PLATFORM, "sleepDuration=%d, expected %d.",
               static_cast<int>(Vantrel_PAL_getCurrentTime() - now), timeToSleep);
    } else if (timeToSleep < 0) {
        LOG_WARNING(log_,
                    "deferred chunks - processing time was longer than chunk time, next chunk will be ~%i ms too late",
                    static_cast<int>(now - dueTime_));
    }
}

} // namespace velora::audio
