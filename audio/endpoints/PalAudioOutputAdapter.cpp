#include "audio/endpoints/PalAudioOutputAdapter.h"

#include "common/logging/Log.h"

#include <cinttypes>

namespace velora::audio {

using common::ScopedLock;
using common::logging::LL_PLATFORM;

namespace {

enum eFunctionNames
{
    FN_OPEN_DEVICE,
    FN_WRITE,
    FN_END_OF_STREAM,
    FN_ABORT,
    FN_CLOSE,
    FN_GET_ERROR_TEXT,
    FN_MONITOR_DEVICE,
    FN_NEXT_REPORT,
    FN_PLAYED_CALLBACK
};

} // namespace

PalAudioAdapter::sKind const PalAudioOutputAdapter::kKind{
    "velora.audio.PalAudioOutputAdapter",
    "PalAudioOutputAdapter",
    "AOPW_",
    {{{"VANTREL_PAL_AUDIOOUT_OPEN_DEVICE", "Vantrel_PAL_AudioOut_Open_Device"},
      {"VANTREL_PAL_AUDIOOUT_WRITE", "Vantrel_PAL_AudioOut_Write"},
      {"VANTREL_PAL_AUDIOOUT_ENDOFSTREAM", "Vantrel_PAL_AudioOut_EndOfStream"},
      {"VANTREL_PAL_AUDIOOUT_ABORT", "Vantrel_PAL_AudioOut_Abort"},
      {"VANTREL_PAL_AUDIOOUT_CLOSE", "Vantrel_PAL_AudioOut_Close"},
      {"VANTREL_PAL_AUDIOOUT_GETERRORTEXT", "Vantrel_PAL_AudioOut_GetErrorText"},
      {"VANTREL_PAL_AUDIOOUT_MONITOR_DEVICE", "Vantrel_PAL_AudioOut_Monitor_Device"},
      {"VANTREL_PAL_AUDIOOUT_CB_PACKAGE_PLAYED", nullptr},
      {"ZQ_SDK_AUDIOOUT_CB_PACKAGE_PLAYED", nullptr}}}};

PalAudioOutputAdapter::PalAudioOutputAdapter(String const& instanceName, String const& deviceName, int channelCount,
                                             int sampleRate, int samplesPerChannel, int bufferCount,
                                             int platformBitmask, ResultCode& result)
    : PalAudioAdapter(kKind, instanceName, deviceName),
      playedDeadline_(packageTimeOutMs_(samplesPerChannel, sampleRate))
{
    parameters_.platformBitmask = platformBitmask;
    parameters_.channelCount = channelCount;
    parameters_.sampleRate = sampleRate;
    parameters_.bufferCount = bufferCount;
    parameters_.samplesPerChannel = samplesPerChannel;
    parameters_.sampleFormat = kVantrel_PAL_Audio_Pcm16;
    parameters_.access = kVantrel_PAL_Audio_Planar;

    if (startWatchdog_() == RC_OK)
        LOG_INFO(
            logModule_,
            "PalAudioOutputAdapter::PalAudioOutputAdapter(): Con: Pal Audio Output Call timeout %dms, Write Callback timeout %dms, Wakeup Interval %dms.",
            kCallTimeOutMs, playedDeadline_, kWakeUpIntervalMs);
    else
        result = RC_ERROR;
    traceConstructed_(result);
}

PalAudioOutputAdapter::~PalAudioOutputAdapter()
{
    traceDestruction_("->");
    if (handle_ != nullptr)
        closeLeftOver_(FN_CLOSE, [this] { return changeHandle_(handle_, Vantrel_PAL_AudioOut_Close); });
    endReports();
    stopWatchdog_();
    traceDestruction_("<-");
}

ResultCode PalAudioOutputAdapter::open(String const& deviceName)
{
    parameters_.deviceName = setDeviceName_(deviceName);
    return call_(FN_OPEN_DEVICE,
                 [this] { return changeHandle_(handle_, Vantrel_PAL_AudioOut_Open_Device, &parameters_); });
}

ResultCode PalAudioOutputAdapter::write(short const* samples, int count, Vantrel_PAL_AudioOut_PlayedCallback callback,
                                        void* user)
{
    if (callback_ == nullptr) {
        callback_ = callback;
        user_ = user;
    } else if (callback != callback_ || user != user_) {
        LOG_ERROR(logModule_, "Write function received different callback / user data - currently not supported.");
    }

    countWritten_();
    LOG_AT(logModule_, LL_PLATFORM, "calling Vantrel_PAL_AudioOut_Write(0x%" PRIxPTR ", size=%d)",
           reinterpret_cast<std::uintptr_t>(samples), count);
    ResultCode const result =
        takeResult_(FN_WRITE, Vantrel_PAL_AudioOut_Write(handle_, samples, count, packagePlayedWrapper, this));
    finishedFunction_(FN_WRITE);
    if (result != RC_OK)
        countRefused_();
    return result;
}

ResultCode PalAudioOutputAdapter::endOfStream()
{
    return call_(FN_END_OF_STREAM, [this] { return Vantrel_PAL_AudioOut_EndOfStream(handle_); });
}

ResultCode PalAudioOutputAdapter::abort()
{
    return call_(FN_ABORT, [this] { return Vantrel_PAL_AudioOut_Abort(handle_); });
}

ResultCode PalAudioOutputAdapter::close()
{
    return call_(FN_CLOSE, [this] { return changeHandle_(handle_, Vantrel_PAL_AudioOut_Close); });
}

char const* PalAudioOutputAdapter::getErrorText()
{
    return errorText_(FN_GET_ERROR_TEXT, Vantrel_PAL_AudioOut_GetErrorText);
}

ResultCode PalAudioOutputAdapter::monitor(Vantrel_PAL_Audio_MonitorCallback callback, void* user)
{
    return call_(FN_MONITOR_DEVICE, [&] { return Vantrel_PAL_AudioOut_Monitor_Device(handle_, callback, user); });
}

void PalAudioOutputAdapter::packagePlayedWrapper(void* user, short const* samples, eVantrel_PAL_AudioOut_Error outcome)
{
    if (user != nullptr)
        static_cast<PalAudioOutputAdapter*>(user)->packagePlayed(samples, outcome);
    else
        LOG_ERROR(common::logging::LogModule(kKind.logModule),
                  "PalAudioOutputAdapter::packagePlayedWrapper(): invalid parameter \"pUserData\".");
}

void PalAudioOutputAdapter::packagePlayed(short const* samples, eVantrel_PAL_AudioOut_Error outcome)
{
    auto const admitted = ScopedShutdownSync::enter(reports_);
    if (!admitted)
        return;
    LOG_AT(logModule_, LL_PLATFORM, "Vantrel_PAL_AudioOut packagePlayed(0x%" PRIxPTR ")",
           reinterpret_cast<std::uintptr_t>(samples));
    countPlayed_();
    if (callback_ != nullptr) {
        callingFunction_(FN_PLAYED_CALLBACK);
        callback_(user_, samples, outcome);
        finishedFunction_(FN_PLAYED_CALLBACK);
    }
}

/// Before the call, since the platform may report the package before the call has returned.
void PalAudioOutputAdapter::countWritten_()
{
    ScopedLock const lock(slotMutex_);
    ++outstanding_;
    callingFunction_(FN_WRITE);
    // Further writes must not put off the alert for a device that reports nothing.
    if (!isArmed_(FN_NEXT_REPORT))
        callingFunction_(FN_NEXT_REPORT, playedDeadline_);
}

void PalAudioOutputAdapter::countPlayed_()
{
    ScopedLock const lock(slotMutex_);
    --outstanding_;
    callingFunction_(FN_NEXT_REPORT, outstanding_ > 0 ? playedDeadline_ : kDisarmed);
}

/// A refused package is never reported, and does not put off the alert for those that were accepted.
void PalAudioOutputAdapter::countRefused_()
{
    ScopedLock const lock(slotMutex_);
    if (--outstanding_ == 0)
        finishedFunction_(FN_NEXT_REPORT);
}

} // namespace velora::audio
