#pragma once

#include "audio/endpoints/PalAudioAdapter.h"
#include "audio/stream/ShutdownSync.h"
#include "platform/audio/AudioOut.h"

namespace velora::audio {

/// The platform's playback device under a watchdog, which also watches the gaps between played packages and the time
/// that the played callback takes. The rules for threads are those of platform/audio/AudioOut.h.
class PalAudioOutputAdapter final : public PalAudioAdapter
{
public:
    PalAudioOutputAdapter(String const& instanceName, String const& deviceName, int channelCount, int sampleRate,
                          int samplesPerChannel, int bufferCount, int platformBitmask, ResultCode& result);
    ~PalAudioOutputAdapter() override;

    ResultCode open(String const& deviceName);

    /// The callback and user data of the first write serve all later ones.
    ResultCode write(short const* samples, int count, Vantrel_PAL_AudioOut_PlayedCallback callback, void* user);
    ResultCode endOfStream();
    ResultCode abort();
    ResultCode close();

    /// Why the last call failed.
    char const* getErrorText();
    ResultCode monitor(Vantrel_PAL_Audio_MonitorCallback callback, void* user);
    bool isAudioDeviceOpen() const { return handle_ != nullptr; }

    /// Waits for a running played callback and allows no more. Closing is not enough: a callback that has closed the
    /// device itself runs on.
    void endReports() { reports_.prepareShutdown(); }

    static void packagePlayedWrapper(void* user, short const* samples, eVantrel_PAL_AudioOut_Error outcome);
    void packagePlayed(short const* samples, eVantrel_PAL_AudioOut_Error outcome);

private:
    static sKind const kKind;

    void countWritten_();
    void countPlayed_();
    void countRefused_();

    Vantrel_PAL_AudioOut_Parameters parameters_{};
    std::atomic<Vantrel_PAL_AudioOut*> handle_{nullptr};
    int outstanding_ ZQ_GUARDED_BY(slotMutex_) = 0;
    Vantrel_PAL_AudioOut_PlayedCallback callback_ = nullptr;
    void* user_ = nullptr;
    int const playedDeadline_;
    ShutdownSync reports_;
};

} // namespace velora::audio
