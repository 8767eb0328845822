// When the device is opened and closed.
#include "audio/config/IDefaultAudioOutputModuleConfig.h"
#include "audio/endpoints/DefaultAudioOutput.h"
#include "audio/endpoints/DeviceOperation.h"
#include "audio/endpoints/PalAudioOutputAdapter.h"
#include "audio/stream/RawAudioLog.h"

namespace velora::audio {

using common::ScopedLock;
using common::unlocked;
using common::logging::LL_ERROR;
using common::logging::LogLevel;

ResultCode DefaultAudioOutput::open()
{
    DeviceTrace trace(device_, __func__);
    ScopedLock const lock(mutex_);
    if (settings_.openCloseForEachStream)
        return trace.finish(RC_OK);
    ResultCode const result = openAudioDevice_();
    opensOnWrite_ = result == RC_OK;
    // Whatever was lost before, the caller begins afresh.
    if (result == RC_OK)
        lossReported_ = false;
    return trace.finish(result);
}

ResultCode DefaultAudioOutput::close()
{
    DeviceTrace trace(device_, __func__);
    ScopedLock const lock(mutex_);

    // The chunks go back to their producer after this call, so the device cannot be left to play them out. One that
    // was lost, or whose stream has been played out, has been closed already, or is being closed by its last report;
    // one that opens for each stream may still be open all the same, for a caller that did not end the stream.
    if (!checkAdapter_(trace))
        return trace.finish(RC_OK);
    waitWhileClosing_();
    bool const closedOnItsOwn = opensOnWrite_ && !palAdapter_->isAudioDeviceOpen();
    if (!settings_.openCloseForEachStream)
        opensOnWrite_ = false;
    return trace.finish(closedOnItsOwn ? RC_OK : closeAudioDevice_());
}

/// Closes now if nothing stands in the way, and otherwise leaves it to whoever finishes last. A loss has asked for the
/// close already.
ResultCode DefaultAudioOutput::closeAfterStream_(DeviceOperation const& operation)
{
    if (settings_.openCloseForEachStream && closeReason_ == CR_NONE)
        closeReason_ = CR_STREAM_PLAYED;
    return isCloseDue_() ? operation.check(closeAudioDevice_(), "closeAudioDevice_()") : RC_OK;
}

/// True when the calling thread can close the device without waiting for anybody.
bool DefaultAudioOutput::isCloseDue_() const
{
    bool const announcingElsewhere = announcerId_ != 0 && announcerId_ != Vantrel_PAL_ThreadGetCurrentID();
    return closeReason_ != CR_NONE && isUsable_() && allBuffersFree_() && unlockedCalls_ == 0 && !announcingElsewhere;
}

void DefaultAudioOutput::waitWhileClosing_()
{
    while (closing_)
        unlocked(mutex_, [this] { closeBarrier_.wait(); });
}

ResultCode DefaultAudioOutput::openAudioDevice_(eOpener opener)
{
    DeviceTrace trace(device_, __func__);
    if (!checkAdapter_(trace))
        return trace.finish(RC_OK);
    if (palAdapter_->isAudioDeviceOpen())
        return trace.finish(DEVICE_NEEDLESS(trace, "audio output device already opened."));
    if (config_)
        device_.updateDeviceName(trace, config_->getDeviceName());
    if (palAdapter_->open(device_.deviceName()) != RC_OK) {
        LogLevel const level = opener == eOpener::Write ? reportLoss_() : LL_ERROR;
        DEVICE_LOG(trace, level, "unable to open audio output device: %s", palAdapter_->getErrorText());
        return trace.finish(RC_ERROR);
    }
    DEVICE_INFO(trace, "audio output device successfully opened.");

    if (isRawAudioLogged(device_.logModule())) {
        bool const monitored = palAdapter_->monitor(fpMonPointReachedWrapper_, this) == RC_OK;
        device_.reportMonitor(trace, monitored ? nullptr : palAdapter_->getErrorText());
    }
    return trace.finish(RC_OK);
}

/// Gives the mutex up meanwhile; `closing_` keeps everybody else away from the device.
ResultCode DefaultAudioOutput::closeAudioDevice_()
{
    DeviceTrace trace(device_, __func__);
    if (!checkAdapter_(trace))
        return trace.finish(RC_OK);
    waitWhileClosing_();
    if (!palAdapter_->isAudioDeviceOpen())
        return trace.finish(DEVICE_NEEDLESS(trace, "audio device already closed."));

    closing_ = true;
    closeBarrier_.lock();
    ResultCode const result = abortAndClose_(trace);
    logRawAudioEnd(device_.logModule());
    if (!palAdapter_->isAudioDeviceOpen())
        closeReason_ = CR_NONE;
    closing_ = false;
    closeBarrier_.unlock();
    return trace.finish(result);
}

ResultCode DefaultAudioOutput::abortAndClose_(DeviceOperation const& operation)
{
    unlocked(mutex_, [this] { callsFinished_.wait(); });
    if (unlocked(mutex_, [this] { return palAdapter_->abort(); }) != RC_OK)
        return DEVICE_FAILURE(operation, "aborting audio output device failed: %s", palAdapter_->getErrorText());
    if (!checkAllReported_(operation))
        return RC_ERROR;
    if (unlocked(mutex_, [this] { return palAdapter_->close(); }) != RC_OK)
        return DEVICE_FAILURE(operation, "closing audio output device failed: %s", palAdapter_->getErrorText());
    DEVICE_INFO(operation, "audio output device successfully closed.");
    return RC_OK;
}

} // namespace velora::audio
