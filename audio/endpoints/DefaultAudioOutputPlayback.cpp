// The way of a buffer, from `write` to its announcement.
#include "audio/endpoints/DefaultAudioOutput.h"
#include "audio/endpoints/DeviceOperation.h"
#include "audio/endpoints/PalAudioOutputAdapter.h"
#include "common/logging/LogScopeBlock.h"
#include "platform/core/Clock.h"

#include <utility>

namespace velora::audio {

using common::ScopedLock;
using common::ScopedUnlock;
using namespace common::logging;

ResultCode DefaultAudioOutput::write(Array<short> const& samples)
{
    LogScopeBlock const trace(device_.logModule(), __func__, kTraceChunk);
    DeviceOperation const operation(device_, __func__);
    if (!samples.isValid()) {
        DEVICE_WARNING(operation, "invalid audio packet received.");
        return RC_ERROR;
    }
    if (samples.isEmpty())
        return DEVICE_FAILURE(operation, "empty audio packet received.");
    if (!checkAdapter_(operation))
        return RC_OK;

    // Held across the platform's write, so that the report of this buffer finds it counted.
    ScopedLock const lock(mutex_);
    // A close that finds an announcement running waits for it, so that one cannot wait for the close.
    if (opensOnWrite_ && announcerId_ != Vantrel_PAL_ThreadGetCurrentID())
        waitWhileClosing_();
    if (opensOnWrite_ && !closing_) {
        closePending_ = false;
        if (!palAdapter_->isAudioDeviceOpen() && operation.check(openAudioDevice_(), "openAudioDevice_()") != RC_OK)
            return RC_ERROR;
    }
    if (!isUsable_())
        return DEVICE_FAILURE(operation, "audio output device not opened.");
    if (freeBuffers_ < 1)
        return DEVICE_FAILURE(operation, "no free buffers available.");
    if (!writeToDevice_(samples) && !(allBuffersFree_() && writesAfterReopening_(operation, samples))) {
        closePending_ = true;
        return DEVICE_FAILURE(operation, "Vantrel_PAL_AudioOut_Write() failed: %s", palAdapter_->getErrorText());
    }
    --freeBuffers_;
    return RC_OK;
}

bool DefaultAudioOutput::writeToDevice_(Array<short> const& samples)
{
    return palAdapter_->write(samples.data(), samples.count(), fpPackagePlayedWrapper_, this) == RC_OK;
}

/// A device that is lost while it has nothing to play shows it only at the next stream's first write.
bool DefaultAudioOutput::writesAfterReopening_(DeviceOperation const& operation, Array<short> const& samples)
{
    DEVICE_WARNING(operation, "Vantrel_PAL_AudioOut_Write() failed: %s", palAdapter_->getErrorText());
    return closeAudioDevice_() == RC_OK && openAudioDevice_() == RC_OK && writeToDevice_(samples);
}

ResultCode DefaultAudioOutput::endOfData()
{
    DeviceTrace trace(device_, __func__);
    ScopedLock const lock(mutex_);
    if (!checkUsable_(trace))
        return trace.finish(RC_OK);
    if (callUnlocked_(&PalAudioOutputAdapter::endOfStream) != RC_OK)
        return trace.finish(
            DEVICE_FAILURE(trace, "Vantrel_PAL_AudioOut_EndOfStream() failed: %s", palAdapter_->getErrorText()));
    return trace.finish(closeAfterStream_(trace));
}

ResultCode DefaultAudioOutput::abort()
{
    DeviceTrace trace(device_, __func__);
    ScopedLock const lock(mutex_);
    if (!checkUsable_(trace))
        return trace.finish(RC_OK);
    if (callUnlocked_(&PalAudioOutputAdapter::abort) != RC_OK)
        return trace.finish(
            DEVICE_FAILURE(trace, "Vantrel_PAL_AudioOut_Abort() failed: %s", palAdapter_->getErrorText()));
    if (!checkAllReported_(trace))
        announceUnreported_(trace);
    return trace.finish(closeAfterStream_(trace));
}

bool DefaultAudioOutput::isUsable_() const
{
    return !closing_ && palAdapter_->isAudioDeviceOpen();
}

bool DefaultAudioOutput::checkUsable_(DeviceOperation const& operation) const
{
    if (!checkAdapter_(operation))
        return false;
    if (!isUsable_())
        DEVICE_WARNING(operation, "audio output device not opened.");
    return isUsable_();
}

bool DefaultAudioOutput::checkAllReported_(DeviceOperation const& operation) const
{
    if (!allBuffersFree_())
        DEVICE_ERROR(operation, "only %d/%d audio buffers available after Vantrel_PAL_AudioOut_Abort().", freeBuffers_,
                     settings_.bufferCount);
    return allBuffersFree_();
}

/// For a call during which the platform may report buffers. The device stays open until it has returned.
ResultCode DefaultAudioOutput::callUnlocked_(ResultCode (PalAudioOutputAdapter::*call)())
{
    if (++unlockedCalls_ == 1)
        callsFinished_.lock();
    ResultCode const result = common::unlocked(mutex_, [&] { return (*palAdapter_.*call)(); });
    if (--unlockedCalls_ == 0)
        callsFinished_.unlock();
    return result;
}

/// The wrapper must get every chunk back, whatever the platform does.
void DefaultAudioOutput::announceUnreported_(DeviceOperation const& operation)
{
    int const missing = settings_.bufferCount - std::exchange(freeBuffers_, settings_.bufferCount);
    long long const now = Vantrel_PAL_getCurrentTime();
    ScopedUnlock const unlock(mutex_);
    for (int i = 0; i < missing; ++i) {
        if (operation.check(settings_.manager->announceProcessedData(this, now), "announceProcessedData()") == RC_OK)
            DEVICE_WARNING(operation, "simulating missing announcement");
    }
}

void DefaultAudioOutput::fpPackagePlayedWrapper_(void* user, short const* /*samples*/)
{
    if (user != nullptr)
        static_cast<DefaultAudioOutput*>(user)->fpPackagePlayed_(Vantrel_PAL_getCurrentTime());
    else
        LOG_ERROR(LogModule(kKind.logModule),
                  "DefaultAudioOutput::fpPackagePlayedWrapper_(): invalid parameter \"udPackagePlayed\".");
}

void DefaultAudioOutput::fpPackagePlayed_(long long playTime)
{
    LogScopeBlock const trace(device_.logModule(), __func__, kTraceChunk);
    DeviceOperation const operation(device_, __func__);
    ScopedLock const lock(mutex_);
    if (allBuffersFree_()) {
        DEVICE_WARNING(operation, "dumping obsolete announcement");
        return;
    }
    ++freeBuffers_;

    // An abort from inside the announcement nests further ones.
    unsigned int const outer = std::exchange(announcerId_, Vantrel_PAL_ThreadGetCurrentID());
    operation.check(common::unlocked(mutex_, [&] { return settings_.manager->announceProcessedData(this, playTime); }),
                    "announceProcessedData()");
    announcerId_ = outer;

    // Only now, because the announcement may have begun the next stream.
    if (isCloseDue_())
        closeSemaphore_.signal();
}

void DefaultAudioOutput::fpMonPointReachedWrapper_(void* user, eVantrel_PAL_Audio_MonPointID point,
                                                   short const* samples, unsigned int count)
{
    if (point != VANTREL_PAL_AUDIO_MONPOINT_WRITTEN_TO_DEVICE)
        return;
    if (user != nullptr)
        static_cast<DefaultAudioOutput const*>(user)->fpMonPointReached_(samples, count);
    else
        LOG_ERROR(LogModule(kKind.logModule),
                  "DefaultAudioOutput::fpMonPointReachedWrapper_(): invalid parameter \"pMonPointUserData\".");
}

void DefaultAudioOutput::fpMonPointReached_(short const* samples, unsigned int count) const
{
    if (DeviceEndpoint::checkPackage(DeviceOperation(device_, __func__), samples, count))
        device_.logSamples(samples, count);
}

} // namespace velora::audio
