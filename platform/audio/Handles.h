// Private to the layer: between the handles of the C interface and the devices behind them.
#pragma once

#include "platform/audio/Errors.h"

#include <memory>
#include <new>

namespace velora::platform {

template <class Device, class Handle, class Parameters>
Error openDevice(Handle** handle, Parameters const* parameters)
{
    if (handle == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_PARAMETER;
    *handle = nullptr;
    if (parameters == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_PARAMETER;

    std::unique_ptr<Device> device(new (std::nothrow) Device);
    Error const error = device ? device->open(*parameters) : VANTREL_PAL_AUDIO_OUT_OF_RESOURCES;
    if (error == VANTREL_PAL_AUDIO_OK)
        *handle = device.release();
    return error;
}

} // namespace velora::platform
