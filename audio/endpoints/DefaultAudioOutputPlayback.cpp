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
        if (closeReason_ == CR_STREAM_PLAYED)
            closeReason_ = CR_NONE;
        // The open says why it fails.
        if (!palAdapter_->isAudioDeviceOpen() && openAudioDevice_(eOpener::Write) != RC_OK)
            return RC_ERROR;
    }
    if (!isUsable_())
        return DEVICE_FAILURE(operation, "audio output device not opened.");
    if (freeBuffers_ < 1)
        return DEVICE_FAILURE(operation, "no free buffers available.");
    // Until the lost device has handed back what it held and is closed, there is nothing new to say.
    if (closeReason_ == CR_DEVICE_LOST && !allBuffersFree_())
        return RC_ERROR;
    if (writesOrReopens_(operation, samples)) {
        --freeBuffers_;
        if (std::exchange(lossReported_, false))
            DEVICE_INFO(operation, "audio output device takes data again.");
        return RC_OK;
    }
    // Closed where the loss is seen, unless a buffer is still to come back.
    if (isCloseDue_())
        operation.check(closeAudioDevice_(), "closeAudioDevice_()");
    return RC_ERROR;
}

bool DefaultAudioOutput::writeToDevice_(Array<short> const& samples)
{
    return palAdapter_->write(samples.data(), samples.count(), fpPackagePlayedWrapper_, this) == RC_OK;
}

/// A device that is lost while it has nothing to play shows it only at the next stream's first write, which is worth
/// opening it anew for. Logs the loss for the call that failed last.
bool DefaultAudioOutput::writesOrReopens_(DeviceOperation const& operation, Array<short> const& samples)
{
    if (writeToDevice_(samples))
        return true;
    if (allBuffersFree_()) {
        DEVICE_LOG(operation, lossReported_ ? LL_INFO : LL_WARNING, "Vantrel_PAL_AudioOut_Write() failed: %s",
                   palAdapter_->getErrorText());
        if (closeAudioDevice_() == RC_OK && openAudioDevice_(eOpener::Write) != RC_OK)
            return false;
        if (isUsable_() && writeToDevice_(samples))
            return true;
    }
    closeReason_ = CR_DEVICE_LOST;
    LogLevel const level = reportLoss_();
    DEVICE_LOG(operation, level, "Vantrel_PAL_AudioOut_Write() failed: %s", palAdapter_->getErrorText());
    return false;
}

ResultCode DefaultAudioOutput::endOfData()
{
    DeviceTrace trace(device_, __func__);
    ScopedLock const lock(mutex_);
    if (!checkUsable_(trace))
        return trace.finish(RC_OK);
    ResultCode result = RC_OK;
    if (closeReason_ != CR_DEVICE_LOST && callUnlocked_(&PalAudioOutputAdapter::endOfStream) != RC_OK) {
        closeReason_ = CR_DEVICE_LOST;
        lossReported_ = true;
        result = DEVICE_FAILURE(trace, "Vantrel_PAL_AudioOut_EndOfStream() failed: %s", palAdapter_->getErrorText());
    }
    reportFailure(result, closeAfterStream_(trace));
    return trace.finish(result);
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

/// The level for a failure that a loss of the device explains. The first is an error; until the device takes a write
/// again, the others are those of the writes that try it anew, and only informative.
LogLevel DefaultAudioOutput::reportLoss_()
{
    return std::exchange(lossReported_, true) ? LL_INFO : LL_ERROR;
}

/// A device that this object closes itself, after a stream or a loss, is no surprise.
bool DefaultAudioOutput::checkUsable_(DeviceOperation const& operation) const
{
    if (!checkAdapter_(operation))
        return false;
    if (!isUsable_() && !opensOnWrite_)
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
        if (operation.check(settings_.manager->announceLostData(this, now), "announceLostData()") == RC_OK)
            DEVICE_WARNING(operation, "simulating missing announcement");
    }
}

void DefaultAudioOutput::fpPackagePlayedWrapper_(void* user, short const* /*samples*/,
                                                 eVantrel_PAL_AudioOut_Error outcome)
{
    if (user != nullptr)
        static_cast<DefaultAudioOutput*>(user)->fpPackagePlayed_(Vantrel_PAL_getCurrentTime(), outcome);
    else
        LOG_ERROR(LogModule(kKind.logModule),
                  "DefaultAudioOutput::fpPackagePlayedWrapper_(): invalid parameter \"udPackagePlayed\".");
}

void DefaultAudioOutput::fpPackagePlayed_(long long playTime, eVantrel_PAL_AudioOut_Error outcome)
{
    LogScopeBlock const trace(device_.logModule(), __func__, kTraceChunk);
    DeviceOperation const operation(device_, __func__);
    ScopedLock const lock(mutex_);
    if (allBuffersFree_()) {
        DEVICE_WARNING(operation, "dumping obsolete announcement");
        return;
    }
    ++freeBuffers_;
    bool const played = outcome == VANTREL_PAL_AUDIO_OK;
    bool const lost = !played && outcome != VANTREL_PAL_AUDIO_ABORTED;
    if (lost && std::exchange(closeReason_, CR_DEVICE_LOST) != CR_DEVICE_LOST) {
        LogLevel const level = reportLoss_();
        DEVICE_LOG(operation, level, "audio output device lost, what it held goes back unplayed: %s",
                   Vantrel_PAL_AudioOut_GetErrorText(outcome));
    }

    // An abort from inside the announcement nests further ones.
    unsigned int const outer = std::exchange(announcerId_, Vantrel_PAL_ThreadGetCurrentID());
    auto const announce = played ? &IAudioManager::announceProcessedData : &IAudioManager::announceLostData;
    operation.check(common::unlocked(mutex_, [&] { return (settings_.manager->*announce)(this, playTime); }),
                    played ? "announceProcessedData()" : "announceLostData()");
    announcerId_ = outer;

    // Only now, because the announcement may have begun the next stream.
    if (isCloseDue_())
        operation.check(closeAudioDevice_(), "closeAudioDevice_()");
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
