#include "platform/audio/AudioIn.h"

#include "platform/audio/CaptureDevice.h"
#include "platform/audio/Handles.h"

using namespace velora::platform;

namespace {

CaptureDevice* deviceOf(Vantrel_PAL_AudioIn* handle)
{
    return static_cast<CaptureDevice*>(handle);
}

} // namespace

Error Vantrel_PAL_AudioIn_Open_Device(Vantrel_PAL_AudioIn** handle, Vantrel_PAL_AudioIn_Parameters const* parameters)
{
    return openDevice<CaptureDevice>(handle, parameters);
}

Error Vantrel_PAL_AudioIn_Start(Vantrel_PAL_AudioIn* handle)
{
    return handle != nullptr ? deviceOf(handle)->start() : VANTREL_PAL_AUDIO_INVALID_HANDLE;
}

Error Vantrel_PAL_AudioIn_Stop(Vantrel_PAL_AudioIn* handle)
{
    return handle != nullptr ? deviceOf(handle)->stop() : VANTREL_PAL_AUDIO_INVALID_HANDLE;
}

Error Vantrel_PAL_AudioIn_Close(Vantrel_PAL_AudioIn** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_HANDLE;
    if (Error const error = deviceOf(*handle)->stop(); error != VANTREL_PAL_AUDIO_OK)
        return error;
    delete deviceOf(*handle);
    *handle = nullptr;
    return VANTREL_PAL_AUDIO_OK;
}

Error Vantrel_PAL_AudioIn_Monitor_Device(Vantrel_PAL_AudioIn* handle, Vantrel_PAL_Audio_MonitorCallback callback,
                                         void* user)
{
    if (handle == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_HANDLE;
    deviceOf(handle)->setMonitor({callback, user});
    return VANTREL_PAL_AUDIO_OK;
}

char const* Vantrel_PAL_AudioIn_GetErrorText(Error error)
{
    return textOf(error);
}
