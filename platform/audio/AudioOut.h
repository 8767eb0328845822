// Playback devices. Any thread may make any call, also from inside the played callback; only Close must not race with
// a call from outside that callback.
#pragma once

#include "platform/audio/Audio.h"

struct Vantrel_PAL_AudioOut;

using eVantrel_PAL_AudioOut_Error = eVantrel_PAL_Audio_Error;

/// Called once per accepted write, in the order of the writes and by one thread at a time: by the device's thread when
/// the package has left the device or the device is lost, or from inside Abort or Close. Never from inside Write.
///
/// `outcome` is OK when the package has left the device. Otherwise it is not known to have been played: it is
/// `VANTREL_PAL_AUDIO_ABORTED` when Abort or Close dropped it, and the reason for the loss when it was lost with the
/// device.
using Vantrel_PAL_AudioOut_PlayedCallback = void (*)(void* user, short const* samples,
                                                     eVantrel_PAL_AudioOut_Error outcome);

struct Vantrel_PAL_AudioOut_Parameters
{
    std::uint32_t platformBitmask; ///< means nothing to ALSA
    std::uint32_t channelCount;
    std::uint32_t sampleRate;
    std::uint32_t bufferCount;       ///< how many packages may be written and not yet reported
    std::uint32_t samplesPerChannel; ///< of a usual package
    std::uint32_t sampleFormat;
    char const* deviceName; ///< an ALSA PCM name
    std::uint32_t access;
};

extern "C" {

/// Stores a handle, or null on failure. Does not wait for a device that is busy.
eVantrel_PAL_AudioOut_Error Vantrel_PAL_AudioOut_Open_Device(Vantrel_PAL_AudioOut** handle,
                                                             Vantrel_PAL_AudioOut_Parameters const* parameters);

/// Queues a package, which must stay untouched until it is reported. Waits neither for room nor for a callback. Once
/// the device is lost, this and EndOfStream give the reason.
eVantrel_PAL_AudioOut_Error Vantrel_PAL_AudioOut_Write(Vantrel_PAL_AudioOut* handle, short const* samples,
                                                       unsigned int count, Vantrel_PAL_AudioOut_PlayedCallback callback,
                                                       void* user);

/// Has the queued packages played to their last sample, without waiting for that. A later write begins a new stream.
eVantrel_PAL_AudioOut_Error Vantrel_PAL_AudioOut_EndOfStream(Vantrel_PAL_AudioOut* handle);

/// Both silence the device, wait for a callback that runs on another thread and report every pending package on the
/// calling thread, so the caller must hold no lock that the callback takes. Both work on a lost device. Close leaves
/// the handle null and the device free for the next open.
eVantrel_PAL_AudioOut_Error Vantrel_PAL_AudioOut_Abort(Vantrel_PAL_AudioOut* handle);
eVantrel_PAL_AudioOut_Error Vantrel_PAL_AudioOut_Close(Vantrel_PAL_AudioOut** handle);

/// Shows `VANTREL_PAL_AUDIO_MONPOINT_WRITTEN_TO_DEVICE` to the callback from now on; null ends that.
eVantrel_PAL_AudioOut_Error Vantrel_PAL_AudioOut_Monitor_Device(Vantrel_PAL_AudioOut* handle,
                                                                Vantrel_PAL_Audio_MonitorCallback callback, void* user);

/// Never null.
char const* Vantrel_PAL_AudioOut_GetErrorText(eVantrel_PAL_AudioOut_Error error);
}
