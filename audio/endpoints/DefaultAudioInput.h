#pragma once

#include "audio/api/IAudioInput.h"
#include "audio/endpoints/DeviceEndpoint.h"
#include "audio/endpoints/IPalAudioInputAdapter.h"

#include <atomic>
#include <memory>

namespace velora::audio {

class IDefaultAudioInputModuleConfig;

/// A capture device as an audio input. It is registered with the manager, under its instance name, for as long as it
/// exists. Packages are stamped when they arrive and wait in a ring of `bufferCount`; an error of the device ends the
/// stream.
///
/// The constructors write `result` only on failure; the object must then be destroyed.
class DefaultAudioInput final : public IAudioInput
{
public:
    /// From the module configuration of that name.
    DefaultAudioInput(char const* instanceName, ResultCode& result);

    /// `sidebandFile` may be null. So may `adapter`, which otherwise is taken over and used in place of the platform.
    DefaultAudioInput(char const* instanceName, char const* deviceName, ResultCode& result, int sampleRate,
                      int samplesPerChannel, int channelCount, int bufferCount, int platformBitmask,
                      int startCaptureTimeOut, bool openCloseForEachCapture, char const* sidebandFile,
                      IAudioManager* manager, IPalAudioInputAdapter* adapter);

    /// With the device open only while it captures.
    DefaultAudioInput(char const* instanceName, char const* deviceName, ResultCode& result, int sampleRate,
                      int samplesPerChannel, int channelCount, int bufferCount);

    ~DefaultAudioInput() override;
    DefaultAudioInput(DefaultAudioInput const&) = delete;
    DefaultAudioInput& operator=(DefaultAudioInput const&) = delete;

    ResultCode getAudioFormat(IAudioFormat*& format) override;
    ResultCode open() override;
    ResultCode close() override;
    ResultCode startCapture() override;
    ResultCode stopCapture() override;
    ResultCode read(Array<short>& samples, long long& timeStamp) override;
    virtual void destroy() { delete this; }

    bool isAudioDeviceOpen() const;

private:
    class AudioRingBuffer;

    static DeviceEndpoint::sKind const kKind;

    ResultCode initFromConfiguration_();
    ResultCode init_(sDeviceSettings const& settings, int startCaptureTimeOut, char const* sidebandFile);
    ResultCode checkArguments_(DeviceOperation const& operation, char const* sidebandFile) const;
    ResultCode createParts_(DeviceOperation const& operation, int startCaptureTimeOut);
    ResultCode readSideband_(DeviceOperation const& operation, char const* file);
    bool checkInitialised_(DeviceOperation const& operation) const;

    ResultCode start_(DeviceOperation const& operation) ZQ_REQUIRES(controlMutex_);
    /// Whether the device captures, and if not, whether the caller stopped it: only a stop that the caller has made
    /// needless is worth a warning, not one after a start that failed or a stop of the object's own.
    enum eCapture
    {
        CS_IDLE,
        CS_STARTED,
        CS_STOPPED
    };

    ResultCode stop_(DeviceOperation const& operation, eCapture after) ZQ_REQUIRES(controlMutex_);
    bool stopDevice_(DeviceOperation const& operation, eCapture after) ZQ_REQUIRES(controlMutex_);
    ResultCode openAudioDevice_() ZQ_REQUIRES(controlMutex_);
    ResultCode closeAudioDevice_() ZQ_REQUIRES(controlMutex_);

    // On the platform's threads or the watchdog's.
    static void fpPackageCapturedWrapper_(void* user, short const* samples, unsigned int count,
                                          eVantrel_PAL_AudioIn_Error error);
    static void fpMonPointReachedWrapper_(void* user, eVantrel_PAL_Audio_MonPointID point, short const* samples,
                                          unsigned int count);
    void fpPackageCaptured_(short const* samples, unsigned int count, eVantrel_PAL_AudioIn_Error error,
                            long long timeStamp);
    void fpMonPointReached_(short const* samples, unsigned int count) const;
    void storeAndAnnounce_(DeviceOperation const& operation, short const* samples, int count, long long timeStamp);

    DeviceEndpoint device_;
    sDeviceSettings settings_;
    SharedPtr<IDefaultAudioInputModuleConfig> config_;
    Array<signed char> sideband_;
    std::unique_ptr<AudioRingBuffer> audioRingBuffer_;
    std::unique_ptr<IPalAudioInputAdapter> palAdapter_;
    bool registered_ = false;

    /// Keeps the destructor and the wrapper's worker from driving the device at once. It is held while the device's
    /// threads are waited for, so they never take it.
    common::Mutex controlMutex_;

    std::atomic<bool> initialised_{false};
    std::atomic<eCapture> capture_{CS_IDLE};
    std::atomic<bool> streamEnded_{false}; ///< by the device, since the last start
    std::atomic<bool> writeFailureReported_{false};
    std::atomic<bool> announcementFailureReported_{false};
};

} // namespace velora::audio
