#include "audio/endpoints/PalAudioInputAdapter.h"

#include "common/logging/Log.h"

#include <algorithm>
#include <cinttypes>

namespace velora::audio {

namespace {

enum eFunctionNames
{
    FN_OPEN_DEVICE,
    FN_START,
    FN_STOP,
    FN_CLOSE,
    FN_GET_ERROR_TEXT,
    FN_MONITOR_DEVICE,
    FN_NEXT_PACKAGE,
    FN_FIRST_PACKAGE
};

} // namespace

PalAudioAdapter::sKind const PalAudioInputAdapter::kKind{
    "velora.audio.PalAudioInputAdapter",
    "PalAudioInputAdapter",
    "AIPW_",
    {{{"VANTREL_PAL_AUDIOIN_OPEN_DEVICE", "Vantrel_PAL_AudioIn_Open_Device"},
      {"VANTREL_PAL_AUDIOIN_START", "Vantrel_PAL_AudioIn_Start"},
      {"VANTREL_PAL_AUDIOIN_STOP", "Vantrel_PAL_AudioIn_Stop"},
      {"VANTREL_PAL_AUDIOIN_CLOSE", "Vantrel_PAL_AudioIn_Close"},
      {"VANTREL_PAL_AUDIOIN_GETERRORTEXT", "Vantrel_PAL_AudioIn_GetErrorText"},
      {"VANTREL_PAL_AUDIOIN_MONITOR_DEVICE", "Vantrel_PAL_AudioIn_Monitor_Device"},
      {"VANTREL_PAL_AUDIOIN_CB_PACKAGE_CAPTURED", nullptr},
      {"VANTREL_PAL_AUDIOIN_CB_PACKAGE_CAPTURED_EOS_SIMULATION", nullptr}}}};

PalAudioInputAdapter::PalAudioInputAdapter(String const& instanceName, String const& deviceName, int channelCount,
                                           int sampleRate, int samplesPerChannel, int bufferCount, int platformBitmask,
                                           int startCaptureTimeOut, ResultCode& result)
    : PalAudioAdapter(kKind, instanceName, deviceName)
{
    parameters_.platformBitmask = platformBitmask;
    parameters_.channelCount = channelCount;
    parameters_.sampleRate = sampleRate;
    parameters_.samplesPerChannel = samplesPerChannel;
    parameters_.bufferedSamplesPerChannel = parameters_.samplesPerChannel * bufferCount;
    parameters_.sampleFormat = kVantrel_PAL_Audio_Pcm16;
    parameters_.access = kVantrel_PAL_Audio_Planar;
    parameters_.callback = packageCapturedWrapper;
    parameters_.user = this;

    if (startWatchdog_() == RC_OK)
        setDeadlines_(samplesPerChannel, sampleRate, startCaptureTimeOut);
    else
        result = RC_ERROR;
    traceConstructed_(result);
}

PalAudioInputAdapter::~PalAudioInputAdapter()
{
    traceDestruction_("->");
    if (handle_ != nullptr)
        closeLeftOver_(FN_CLOSE, [this] { return changeHandle_(handle_, Vantrel_PAL_AudioIn_Close); });
    stopWatchdog_();
    traceDestruction_("<-");
}

void PalAudioInputAdapter::setDeadlines_(int samplesPerChannel, int sampleRate, int startCaptureTimeOut)
{
    int const packageTimeOut = packageTimeOutMs_(samplesPerChannel, sampleRate);
    LOG_INFO(
        logModule_,
        "PalAudioInputAdapter::PalAudioInputAdapter(): Con: Pal Audio Input Call timeout %dms, Capture callback timeout %dms, Wakeup Interval %dms.",
        kCallTimeOutMs, packageTimeOut, kWakeUpIntervalMs);
    if (startCaptureTimeOut == kNoCaptureTimeOut) {
        LOG_INFO(
            logModule_,
            "PalAudioInputAdapter::PalAudioInputAdapter(): Con: Capture timeout for end-of-stream simulation: deactivated.");
        return;
    }

    constexpr int kMinStartPackages = 15;
    packageDeadline_ = packageTimeOut;
    startDeadline_ = std::max(startCaptureTimeOut, durationMs_(kMinStartPackages, samplesPerChannel, sampleRate));
    LOG_INFO(logModule_,
             "PalAudioInputAdapter::PalAudioInputAdapter(): Con: Capture timeout for end-of-stream simulation: %dms.",
             startDeadline_);
}

ResultCode PalAudioInputAdapter::open(String const& deviceName)
{
    parameters_.deviceName = setDeviceName_(deviceName);
    return call_(FN_OPEN_DEVICE,
                 [this] { return changeHandle_(handle_, Vantrel_PAL_AudioIn_Open_Device, &parameters_); });
}

ResultCode PalAudioInputAdapter::start()
{
    // Armed beforehand, because the first package may come before the call returns.
    callingFunction_(FN_NEXT_PACKAGE, packageDeadline_);
    callingFunction_(FN_FIRST_PACKAGE, startDeadline_);
    ResultCode const result = call_(FN_START, [this] { return Vantrel_PAL_AudioIn_Start(handle_); });
    if (result != RC_OK)
        stopWatchingPackages_();
    return result;
}

ResultCode PalAudioInputAdapter::stop()
{
    stopWatchingPackages_();
    ResultCode const result = call_(FN_STOP, [this] { return Vantrel_PAL_AudioIn_Stop(handle_); });
    // A package that came during the call has armed it again.
    finishedFunction_(FN_NEXT_PACKAGE);
    return result;
}

ResultCode PalAudioInputAdapter::close()
{
    return call_(FN_CLOSE, [this] { return changeHandle_(handle_, Vantrel_PAL_AudioIn_Close); });
}

char const* PalAudioInputAdapter::getErrorText()
{
    return errorText_(FN_GET_ERROR_TEXT, Vantrel_PAL_AudioIn_GetErrorText);
}

ResultCode PalAudioInputAdapter::registerCaptureCallback(Vantrel_PAL_AudioIn_CaptureCallback callback, void* user)
{
    callback_ = callback;
    user_ = user;
    return RC_OK;
}

ResultCode PalAudioInputAdapter::monitor(Vantrel_PAL_Audio_MonitorCallback callback, void* user)
{
    return call_(FN_MONITOR_DEVICE, [&] { return Vantrel_PAL_AudioIn_Monitor_Device(handle_, callback, user); });
}

void PalAudioInputAdapter::packageCapturedWrapper(void* user, short const* samples, unsigned int count,
                                                  eVantrel_PAL_AudioIn_Error error)
{
    if (user != nullptr)
        static_cast<PalAudioInputAdapter*>(user)->packageCaptured(samples, count, error);
    else
        LOG_ERROR(common::logging::LogModule(kKind.logModule),
                  "PalAudioInputAdapter::packageCapturedWrapper(): invalid parameter \"pUserData\".");
}

void PalAudioInputAdapter::packageCaptured(short const* samples, unsigned int count, eVantrel_PAL_AudioIn_Error error)
{
    LOG_AT(logModule_, common::logging::LL_PLATFORM,
           "Vantrel_PAL_AudioIn packageCaptured(0x%" PRIxPTR ", size=%u, rc=%d)",
           reinterpret_cast<std::uintptr_t>(samples), count, error);
    deliver_(samples, count, error);
    callingFunction_(FN_NEXT_PACKAGE, packageDeadline_);
    finishedFunction_(FN_FIRST_PACKAGE);
}

/// A simulated end of stream that is under way finishes here, and cannot hit the next capture.
void PalAudioInputAdapter::stopWatchingPackages_()
{
    finishedFunction_(FN_FIRST_PACKAGE);
    finishedFunction_(FN_NEXT_PACKAGE);
    waitForWatchdog_();
}

void PalAudioInputAdapter::expired_(int slot)
{
    if (slot != FN_FIRST_PACKAGE)
        return;
    // One sample first, so that the modules downstream have a stream to end.
    short const silence = 0;
    deliver_(&silence, 1, VANTREL_PAL_AUDIO_OK);
    deliver_(nullptr, 0, VANTREL_PAL_AUDIO_END_OF_STREAM);
}

void PalAudioInputAdapter::deliver_(short const* samples, unsigned int count, eVantrel_PAL_AudioIn_Error error) const
{
    if (callback_ != nullptr)
        callback_(user_, samples, count, error);
}

} // namespace velora::audio
