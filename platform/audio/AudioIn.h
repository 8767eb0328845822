// Capture devices. The caller makes one call at a time on a device.
#pragma once

#include "platform/audio/Audio.h"

struct Vantrel_PAL_AudioIn;

using eVantrel_PAL_AudioIn_Error = eVantrel_PAL_Audio_Error;

/// Runs on the device's thread, once per package; the samples are valid until it returns. A call with an error and no
/// samples is the last of a capture: the device is lost. An overrun leaves a gap and is no error.
using Vantrel_PAL_AudioIn_CaptureCallback = void (*)(void* user, short const* samples, unsigned int count,
                                                     eVantrel_PAL_AudioIn_Error error);

struct Vantrel_PAL_AudioIn_Parameters
{
    std::uint32_t platformBitmask; ///< means nothing to ALSA
    std::uint32_t channelCount;
    std::uint32_t sampleRate;
    std::uint32_t bufferedSamplesPerChannel; ///< what the device keeps while the callback is busy
    std::uint32_t samplesPerChannel;         ///< of one package
    std::uint32_t sampleFormat;
    char const* deviceName; ///< an ALSA PCM name
    std::uint32_t access;
    Vantrel_PAL_AudioIn_CaptureCallback callback;
    void* user;
};

extern "C" {

/// Stores a handle, or null on failure. Does not wait for a device that is busy.
eVantrel_PAL_AudioIn_Error Vantrel_PAL_AudioIn_Open_Device(Vantrel_PAL_AudioIn** handle,
                                                           Vantrel_PAL_AudioIn_Parameters const* parameters);

/// Does nothing on a device that was started and not stopped.
eVantrel_PAL_AudioIn_Error Vantrel_PAL_AudioIn_Start(Vantrel_PAL_AudioIn* handle);

/// Both wait for a running callback, so the caller must hold no lock that the callback takes; from inside the callback
/// they fail. Both work on a lost device. Close stops first and leaves the handle null.
eVantrel_PAL_AudioIn_Error Vantrel_PAL_AudioIn_Stop(Vantrel_PAL_AudioIn* handle);
eVantrel_PAL_AudioIn_Error Vantrel_PAL_AudioIn_Close(Vantrel_PAL_AudioIn** handle);

/// Shows `VANTREL_PAL_AUDIO_MONPOINT_READ_FROM_DEVICE` to the callback from now on; null ends that.
eVantrel_PAL_AudioIn_Error Vantrel_PAL_AudioIn_Monitor_Device(Vantrel_PAL_AudioIn* handle,
                                                              Vantrel_PAL_Audio_MonitorCallback callback, void* user);

/// Never null.
char const* Vantrel_PAL_AudioIn_GetErrorText(eVantrel_PAL_AudioIn_Error error);
}
