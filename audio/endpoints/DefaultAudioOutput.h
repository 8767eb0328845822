#pragma once

#include "audio/api/IAudioOutput.h"
#include "audio/endpoints/DeviceEndpoint.h"
#include "common/logging/LogLevel.h"
#include "common/threads/WaitCondition.h"
#include "platform/audio/AudioOut.h"

#include <memory>

namespace velora::audio {

class IDefaultAudioOutputModuleConfig;
class PalAudioOutputAdapter;

/// A playback device as an audio output. It is registered with the manager, under its instance name, for as long as it
/// exists, and announces each buffer when the device has played it, or as lost when it has not. With
/// `openCloseForEachPlayback` the first write of a stream opens the device, and it is closed when the stream has been
/// played out. A lost device, which refuses writes or loses what it held, is closed as well: it can only be reached
/// anew through a new handle, so the next write opens it again, in either mode. Whoever finishes last with the device
/// closes it: the call that ends the stream or finds the loss, or the last announcement. A loss is logged once, as an
/// error; the writes that try the device again while it lasts fail at info level, and one info line tells when the
/// device takes data again.
///
/// An announcement may lead to `write`, `endOfData` or `abort` on the same thread, and the platform's abort and close
/// wait for a running announcement. So those two are never called under `mutex_`, and `write` never waits for a close
/// that could be waiting for it.
///
/// The constructors write `result` only on failure; the object must then be destroyed.
class DefaultAudioOutput final : public IAudioOutput
{
public:
    /// From the module configuration of that name.
    DefaultAudioOutput(char const* instanceName, ResultCode& result);

    DefaultAudioOutput(char const* instanceName, char const* deviceName, ResultCode& result, int sampleRate,
                       int samplesPerChannel, int channelCount, int bufferCount, int platformBitmask,
                       bool openCloseForEachPlayback, IAudioManager* manager);

    /// With the device open for as long as a source is connected.
    DefaultAudioOutput(char const* instanceName, char const* deviceName, ResultCode& result, int sampleRate,
                       int samplesPerChannel, int channelCount, int bufferCount);

    ~DefaultAudioOutput() override;

    ResultCode getAudioFormat(IAudioFormat*& format) override;
    void getBufferCount(int& count) override;
    ResultCode open() override;

    /// Not from inside an announcement.
    ResultCode close() override;
    ResultCode write(Array<short> const& samples) override;
    ResultCode abort() override;
    ResultCode endOfData() override;
    virtual void destroy() { delete this; }

    bool isAudioDeviceOpen() const;

    static void fpPackagePlayedWrapper_(void* user, short const* samples, eVantrel_PAL_AudioOut_Error outcome);
    static void fpMonPointReachedWrapper_(void* user, eVantrel_PAL_Audio_MonPointID point, short const* samples,
                                          unsigned int count);
    void fpPackagePlayed_(long long playTime, eVantrel_PAL_AudioOut_Error outcome);
    void fpMonPointReached_(short const* samples, unsigned int count) const;

private:
    /// Why the device is to be closed as soon as nothing is going on.
    enum eCloseReason
    {
        CR_NONE,
        CR_STREAM_PLAYED, ///< with `openCloseForEachPlayback`; a write begins the next stream on the open device
        CR_DEVICE_LOST    ///< its loss has been logged; what it holds goes back, and writes are refused meanwhile
    };

    static DeviceEndpoint::sKind const kKind;

    ResultCode initFromConfiguration_();
    ResultCode init_(sDeviceSettings const& settings);
    ResultCode checkArguments_(DeviceOperation const& operation) const;
    ResultCode createParts_(DeviceOperation const& operation);
    void stopOpening_();
    bool checkAdapter_(DeviceOperation const& operation) const;

    // Playing.
    bool isUsable_() const ZQ_REQUIRES(mutex_);
    bool checkUsable_(DeviceOperation const& operation) const ZQ_REQUIRES(mutex_);
    common::logging::LogLevel reportLoss_() ZQ_REQUIRES(mutex_);
    bool allBuffersFree_() const ZQ_REQUIRES(mutex_) { return freeBuffers_ == settings_.bufferCount; }
    bool checkAllReported_(DeviceOperation const& operation) const ZQ_REQUIRES(mutex_);
    bool writeToDevice_(Array<short> const& samples) ZQ_REQUIRES(mutex_);
    bool writesOrReopens_(DeviceOperation const& operation, Array<short> const& samples) ZQ_REQUIRES(mutex_);
    ResultCode callUnlocked_(ResultCode (PalAudioOutputAdapter::*call)()) ZQ_REQUIRES(mutex_);
    void announceUnreported_(DeviceOperation const& operation) ZQ_REQUIRES(mutex_);

    // Opening and closing.
    /// Who opens: a write may be trying a lost device again.
    enum class eOpener
    {
        Caller,
        Write
    };
    ResultCode openAudioDevice_(eOpener opener = eOpener::Caller) ZQ_REQUIRES(mutex_);
    ResultCode closeAudioDevice_() ZQ_REQUIRES(mutex_);
    ResultCode abortAndClose_(DeviceOperation const& operation) ZQ_REQUIRES(mutex_);
    ResultCode closeAfterStream_(DeviceOperation const& operation) ZQ_REQUIRES(mutex_);
    void waitWhileClosing_() ZQ_REQUIRES(mutex_);
    bool isCloseDue_() const ZQ_REQUIRES(mutex_);

    DeviceEndpoint device_;
    sDeviceSettings settings_;
    SharedPtr<IDefaultAudioOutputModuleConfig> config_;
    std::unique_ptr<PalAudioOutputAdapter> palAdapter_;
    bool registered_ = false;

    mutable common::Mutex mutex_;
    int freeBuffers_ ZQ_GUARDED_BY(mutex_) = 0;
    /// With `openCloseForEachPlayback`, or between `open()` and `close()`; never once destruction begins.
    bool opensOnWrite_ ZQ_GUARDED_BY(mutex_) = false;
    eCloseReason closeReason_ ZQ_GUARDED_BY(mutex_) = CR_NONE;
    bool lossReported_ ZQ_GUARDED_BY(mutex_) = false; ///< the loss is logged, and the device has taken no write since
    bool closing_ ZQ_GUARDED_BY(mutex_) = false;      ///< the device counts as closed already
    int unlockedCalls_ ZQ_GUARDED_BY(mutex_) = 0;     ///< calls that use the device without the mutex
    unsigned int announcerId_ ZQ_GUARDED_BY(mutex_) = 0; ///< the thread that is announcing a played buffer, or 0

    common::WaitCondition closeBarrier_;  ///< open unless `closing_`
    common::WaitCondition callsFinished_; ///< open while there are no `unlockedCalls_`
};

} // namespace velora::audio
