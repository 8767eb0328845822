// What capture (AudioIn.h) and playback (AudioOut.h) have in common.
//
// A package holds 16-bit samples, channel after channel; its count is that of all channels together.
#pragma once

#include <cstdint>

/// A negative value is the sound system's own reason. `GetErrorText` knows them all.
enum eVantrel_PAL_Audio_Error : std::int32_t
{
    VANTREL_PAL_AUDIO_OK = 0,
    VANTREL_PAL_AUDIO_INVALID_HANDLE = 1,
    VANTREL_PAL_AUDIO_INVALID_PARAMETER = 2,
    VANTREL_PAL_AUDIO_OUT_OF_RESOURCES = 3,
    VANTREL_PAL_AUDIO_QUEUE_FULL = 4,
    VANTREL_PAL_AUDIO_CALLED_FROM_CALLBACK = 5,
    VANTREL_PAL_AUDIO_ABORTED = 6,
    VANTREL_PAL_AUDIO_END_OF_STREAM = 9
};

enum eVantrel_PAL_Audio_MonPointID : std::int32_t
{
    VANTREL_PAL_AUDIO_MONPOINT_WRITTEN_TO_DEVICE = 2,
    VANTREL_PAL_AUDIO_MONPOINT_READ_FROM_DEVICE = 3
};

/// The only sample format and the only way of access: the devices refuse any other.
constexpr std::uint32_t kVantrel_PAL_Audio_Pcm16 = 0x30000;
constexpr std::uint32_t kVantrel_PAL_Audio_Planar = 1;

/// Shows the samples as the device has them: interleaved. Runs on the device's thread and must not call the device.
using Vantrel_PAL_Audio_MonitorCallback = void (*)(void* user, eVantrel_PAL_Audio_MonPointID point,
                                                   short const* samples, unsigned int count);

extern "C" {

/// Reads the sound system's configuration. Unlike the devices' calls, these two return non-zero on success.
int Vantrel_PAL_Audio_Initialize();

/// Fails when no successful `Vantrel_PAL_Audio_Initialize()` is left to undo.
int Vantrel_PAL_Audio_Uninitialize();
}
