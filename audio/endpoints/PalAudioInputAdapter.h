#pragma once

#include "audio/endpoints/IPalAudioInputAdapter.h"
#include "audio/endpoints/PalAudioAdapter.h"

namespace velora::audio {

/// The platform's capture device under a watchdog, which also watches the gaps between packages. A capture whose first
/// package never comes is ended, from the watchdog's thread, with one silent sample and an error.
class PalAudioInputAdapter final : public PalAudioAdapter, public IPalAudioInputAdapter
{
public:
    /// As the start time-out: watch the calls only, and not the packages.
    static constexpr int kNoCaptureTimeOut = -1;

    PalAudioInputAdapter(String const& instanceName, String const& deviceName, int channelCount, int sampleRate,
                         int samplesPerChannel, int bufferCount, int platformBitmask, int startCaptureTimeOut,
                         ResultCode& result);
    ~PalAudioInputAdapter() override;

    ResultCode open(String const& deviceName) override;
    ResultCode start() override;
    ResultCode stop() override;
    ResultCode close() override;
    char const* getErrorText() override;
    ResultCode registerCaptureCallback(Vantrel_PAL_AudioIn_CaptureCallback callback, void* user) override;
    ResultCode monitor(Vantrel_PAL_Audio_MonitorCallback callback, void* user) override;
    bool isAudioDeviceOpen() const override { return handle_ != nullptr; }

    static void packageCapturedWrapper(void* user, short const* samples, unsigned int count,
                                       eVantrel_PAL_AudioIn_Error error);
    void packageCaptured(short const* samples, unsigned int count, eVantrel_PAL_AudioIn_Error error);

private:
    static sKind const kKind;

    void setDeadlines_(int samplesPerChannel, int sampleRate, int startCaptureTimeOut);
    void stopWatchingPackages_();
    void expired_(int slot) override;
    void deliver_(short const* samples, unsigned int count, eVantrel_PAL_AudioIn_Error error) const;

    Vantrel_PAL_AudioIn_Parameters parameters_{};
    std::atomic<Vantrel_PAL_AudioIn*> handle_{nullptr};
    Vantrel_PAL_AudioIn_CaptureCallback callback_ = nullptr;
    void* user_ = nullptr;
    int packageDeadline_ = kDisarmed;
    int startDeadline_ = kDisarmed;
};

} // namespace velora::audio
