#include "platform/audio/AudioOut.h"

#include "platform/audio/Handles.h"
#include "platform/audio/PlaybackDevice.h"

using namespace velora::platform;

namespace {

PlaybackDevice* deviceOf(Vantrel_PAL_AudioOut* handle)
{
    return static_cast<PlaybackDevice*>(handle);
}

} // namespace

Error Vantrel_PAL_AudioOut_Open_Device(Vantrel_PAL_AudioOut** handle, Vantrel_PAL_AudioOut_Parameters const* parameters)
{
    return openDevice<PlaybackDevice>(handle, parameters);
}

Error Vantrel_PAL_AudioOut_Write(Vantrel_PAL_AudioOut* handle, short const* samples, unsigned int count,
                                 Vantrel_PAL_AudioOut_PlayedCallback callback, void* user)
{
    if (handle == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_HANDLE;
    return deviceOf(handle)->write(samples, count, callback, user);
}

Error Vantrel_PAL_AudioOut_EndOfStream(Vantrel_PAL_AudioOut* handle)
{
    return handle != nullptr ? deviceOf(handle)->endOfStream() : VANTREL_PAL_AUDIO_INVALID_HANDLE;
}

Error Vantrel_PAL_AudioOut_Abort(Vantrel_PAL_AudioOut* handle)
{
    if (handle == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_HANDLE;
    deviceOf(handle)->abort();
    return VANTREL_PAL_AUDIO_OK;
}

Error Vantrel_PAL_AudioOut_Close(Vantrel_PAL_AudioOut** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_HANDLE;
    deviceOf(*handle)->close();
    *handle = nullptr;
    return VANTREL_PAL_AUDIO_OK;
}

Error Vantrel_PAL_AudioOut_Monitor_Device(Vantrel_PAL_AudioOut* handle, Vantrel_PAL_Audio_MonitorCallback callback,
                                          void* user)
{
    if (handle == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_HANDLE;
    deviceOf(handle)->setMonitor({callback, user});
    return VANTREL_PAL_AUDIO_OK;
}

char const* Vantrel_PAL_AudioOut_GetErrorText(Error error)
{
    return textOf(error);
}
