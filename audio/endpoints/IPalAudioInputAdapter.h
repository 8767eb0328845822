#pragma once

#include "audio/api/Common.h"
#include "platform/audio/AudioIn.h"

namespace velora::audio {

/// A capture device as `DefaultAudioInput` uses it, one call at a time.
class IPalAudioInputAdapter
{
public:
    virtual ~IPalAudioInputAdapter() = default;

    virtual ResultCode open(String const& deviceName) = 0;
    virtual ResultCode start() = 0;

    /// Waits for a running capture callback.
    virtual ResultCode stop() = 0;
    virtual ResultCode close() = 0;

    /// Why the last call failed.
    virtual char const* getErrorText() = 0;

    /// Before the first `start()`.
    virtual ResultCode registerCaptureCallback(Vantrel_PAL_AudioIn_CaptureCallback callback, void* user) = 0;
    virtual ResultCode monitor(Vantrel_PAL_Audio_MonitorCallback callback, void* user) = 0;

    /// Any thread may ask at any time.
    virtual bool isAudioDeviceOpen() const = 0;
};

} // namespace velora::audio
