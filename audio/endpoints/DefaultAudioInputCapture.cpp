// Driving the device, and the way of its packages.
#include "audio/config/IDefaultAudioInputModuleConfig.h"
#include "audio/endpoints/AudioRingBuffer.h"
#include "audio/endpoints/DefaultAudioInput.h"
#include "audio/endpoints/DeviceOperation.h"
#include "audio/stream/RawAudioLog.h"
#include "platform/core/Clock.h"

namespace velora::audio {

using common::ScopedLock;
using common::logging::LogModule;

ResultCode DefaultAudioInput::open()
{
    DeviceOperation const operation(device_, __func__);
    if (!checkInitialised_(operation))
        return RC_ERROR;
    ScopedLock const lock(controlMutex_);
    return settings_.openCloseForEachStream ? RC_OK : operation.check(openAudioDevice_(), "openAudioDevice_");
}

ResultCode DefaultAudioInput::close()
{
    DeviceOperation const operation(device_, __func__);
    if (!checkInitialised_(operation))
        return RC_ERROR;
    ScopedLock const lock(controlMutex_);
    // The wrapper does not stop a capture that the device has ended; it would stay open with nobody listening.
    if (settings_.openCloseForEachStream && !(capture_ == CS_STARTED && streamEnded_))
        return RC_OK;
    return operation.check(closeAudioDevice_(), "closeAudioDevice_");
}

ResultCode DefaultAudioInput::startCapture()
{
    DeviceTrace trace(device_, __func__);
    ScopedLock const lock(controlMutex_);
    return trace.finish(checkInitialised_(trace) ? start_(trace) : RC_ERROR);
}

ResultCode DefaultAudioInput::stopCapture()
{
    DeviceTrace trace(device_, __func__);
    ScopedLock const lock(controlMutex_);
    return trace.finish(checkInitialised_(trace) ? stop_(trace, CS_STOPPED) : RC_ERROR);
}

ResultCode DefaultAudioInput::read(Array<short>& samples, long long& timeStamp)
{
    DeviceOperation const operation(device_, __func__);
    if (!checkInitialised_(operation))
        return RC_ERROR;
    return operation.check(audioRingBuffer_->read(samples, timeStamp), "audioRingBuffer_->read()");
}

ResultCode DefaultAudioInput::start_(DeviceOperation const& operation)
{
    // A capture that the device has ended delivers nothing more, not even another end: begin anew. The device may have
    // been lost, and a lost device is reached again only through a new handle. An earlier start may have closed it
    // already, and failed to open it.
    if (streamEnded_) {
        if (capture_ == CS_STARTED && stop_(operation, CS_IDLE) != RC_OK)
            return RC_ERROR;
        if (!settings_.openCloseForEachStream && palAdapter_->isAudioDeviceOpen() && closeAudioDevice_() != RC_OK)
            return RC_ERROR;
    }
    // A capture begins with the packages that it announces itself, also on a device that a failed stop left running.
    // The first of them may arrive before the adapter returns.
    audioRingBuffer_->reset();
    if (capture_ == CS_STARTED)
        return DEVICE_NEEDLESS(operation, "audio input device already started.");
    capture_ = CS_IDLE;
    // The open says why it fails.
    bool const opens = settings_.openCloseForEachStream || streamEnded_;
    if (opens && openAudioDevice_() != RC_OK)
        return RC_ERROR;
    if (!palAdapter_->isAudioDeviceOpen())
        return DEVICE_FAILURE(operation, "audio input device not opened.");

    streamEnded_ = false;
    capture_ = CS_STARTED;
    if (palAdapter_->start() == RC_OK) {
        DEVICE_INFO(operation, "audio input device successfully started.");
        return RC_OK;
    }

    DEVICE_ERROR(operation, "starting audio input device failed: %s", palAdapter_->getErrorText());
    capture_ = CS_IDLE;
    if (settings_.openCloseForEachStream)
        closeAudioDevice_();
    return RC_ERROR;
}

ResultCode DefaultAudioInput::stop_(DeviceOperation const& operation, eCapture after)
{
    if (capture_ != CS_STARTED) {
        bool const needless = capture_ == CS_STOPPED;
        capture_ = after;
        return needless ? DEVICE_NEEDLESS(operation, "audio input device already stopped.") : RC_OK;
    }
    bool const stopped = stopDevice_(operation, after);
    if (!stopped)
        DEVICE_ERROR(operation, "stopping audio input device failed: %s", palAdapter_->getErrorText());

    // A closed device does not capture, however the stop went.
    if (settings_.openCloseForEachStream)
        return operation.check(closeAudioDevice_(), "closeAudioDevice_()");
    return toResult(stopped);
}

bool DefaultAudioInput::stopDevice_(DeviceOperation const& operation, eCapture after)
{
    if (palAdapter_->stop() != RC_OK)
        return false;
    DEVICE_INFO(operation, "audio input device successfully stopped.");
    capture_ = after;
    return true;
}

ResultCode DefaultAudioInput::openAudioDevice_()
{
    DeviceTrace trace(device_, __func__);
    if (palAdapter_->isAudioDeviceOpen())
        return trace.finish(DEVICE_NEEDLESS(trace, "audio input device already opened."));
    if (config_)
        device_.updateDeviceName(trace, config_->getDeviceName());
    if (palAdapter_->open(device_.deviceName()) != RC_OK)
        return trace.finish(
            DEVICE_FAILURE(trace, "unable to open audio input device: %s", palAdapter_->getErrorText()));
    DEVICE_INFO(trace, "audio input device successfully opened.");

    if (isRawAudioLogged(device_.logModule())) {
        bool const monitored = palAdapter_->monitor(fpMonPointReachedWrapper_, this) == RC_OK;
        device_.reportMonitor(trace, monitored ? nullptr : palAdapter_->getErrorText());
    }
    return trace.finish(RC_OK);
}

ResultCode DefaultAudioInput::closeAudioDevice_()
{
    DeviceTrace trace(device_, __func__);
    if (!palAdapter_->isAudioDeviceOpen())
        return trace.finish(DEVICE_NEEDLESS(trace, "audio input device already closed."));
    if (capture_ == CS_STARTED) {
        DEVICE_WARNING(trace,
                       "audio input device is not stopped but shall be closed -> will stop implicitly before closure.");
        if (!stopDevice_(trace, CS_IDLE))
            DEVICE_ERROR(trace, "stopping audio input device failed, try to close it: %s", palAdapter_->getErrorText());
    }

    bool const closed = palAdapter_->close() == RC_OK;
    if (closed) {
        DEVICE_INFO(trace, "audio input device successfully closed.");
        // A closed device does not capture, even if its stop failed.
        if (capture_ == CS_STARTED)
            capture_ = CS_IDLE;
    } else {
        DEVICE_ERROR(trace, "closing audio input device failed: %s", palAdapter_->getErrorText());
    }
    logRawAudioEnd(device_.logModule());
    return trace.finish(toResult(closed));
}

void DefaultAudioInput::fpPackageCapturedWrapper_(void* user, short const* samples, unsigned int count,
                                                  eVantrel_PAL_AudioIn_Error error)
{
    if (user != nullptr)
        static_cast<DefaultAudioInput*>(user)->fpPackageCaptured_(samples, count, error, Vantrel_PAL_getCurrentTime());
    else
        LOG_ERROR(LogModule(kKind.logModule),
                  "DefaultAudioInput::fpPackageCapturedWrapper_(): invalid parameter \"pUserData\".");
}

void DefaultAudioInput::fpPackageCaptured_(short const* samples, unsigned int count, eVantrel_PAL_AudioIn_Error error,
                                           long long timeStamp)
{
    DeviceOperation const operation(device_, __func__);
    if (error != VANTREL_PAL_AUDIO_OK) {
        DEVICE_ERROR(operation, "received error from audio device: %s, will signal end of stream.",
                     Vantrel_PAL_AudioIn_GetErrorText(error));
        streamEnded_ = true;
        operation.check(settings_.manager->announceEndOfData(this), "announcing the end of data");
        return;
    }
    if (!DeviceEndpoint::checkPackage(operation, samples, count) || !checkInitialised_(operation))
        return;
    if (capture_ == CS_STARTED)
        storeAndAnnounce_(operation, samples, static_cast<int>(count), timeStamp);
    else
        DEVICE_ERROR(operation, "audio input device is not started.");
}

/// Each kind of failure is logged once for as long as it lasts.
void DefaultAudioInput::storeAndAnnounce_(DeviceOperation const& operation, short const* samples, int count,
                                          long long timeStamp)
{
    auto const succeeded = [&](ResultCode result, std::atomic<bool>& reported, char const* step) {
        bool const failed = result != RC_OK;
        if (!reported.exchange(failed) && failed)
            DEVICE_WARNING(operation, "%s failed with result=%s.", step, toString(result));
        return !failed;
    };
    if (succeeded(audioRingBuffer_->write(samples, count, timeStamp), writeFailureReported_,
                  "audioRingBuffer_->write()"))
        succeeded(settings_.manager->announceNewData(this), announcementFailureReported_, "announcing new data");
}

void DefaultAudioInput::fpMonPointReachedWrapper_(void* user, eVantrel_PAL_Audio_MonPointID point, short const* samples,
                                                  unsigned int count)
{
    if (point != VANTREL_PAL_AUDIO_MONPOINT_READ_FROM_DEVICE)
        return;
    if (user != nullptr)
        static_cast<DefaultAudioInput const*>(user)->fpMonPointReached_(samples, count);
    else
        LOG_ERROR(LogModule(kKind.logModule),
                  "DefaultAudioInput::fpMonPointReachedWrapper_(): invalid parameter \"pMonPointUserData\".");
}

void DefaultAudioInput::fpMonPointReached_(short const* samples, unsigned int count) const
{
    DeviceOperation const operation(device_, __func__);
    if (DeviceEndpoint::checkPackage(operation, samples, count) && checkInitialised_(operation))
        device_.logSamples(samples, count);
}

} // namespace velora::audio
