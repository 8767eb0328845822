#include "platform/audio/Errors.h"

#include <alsa/asoundlib.h>

namespace velora::platform {

char const* textOf(Error error)
{
    switch (error) {
    case VANTREL_PAL_AUDIO_OK:
        return "No error";
    case VANTREL_PAL_AUDIO_INVALID_HANDLE:
        return "The device is not open";
    case VANTREL_PAL_AUDIO_INVALID_PARAMETER:
        return "Invalid parameter";
    case VANTREL_PAL_AUDIO_OUT_OF_RESOURCES:
        return "Out of memory or threads";
    case VANTREL_PAL_AUDIO_QUEUE_FULL:
        return "All buffers are in use";
    case VANTREL_PAL_AUDIO_CALLED_FROM_CALLBACK:
        return "Not possible from inside the callback";
    case VANTREL_PAL_AUDIO_ABORTED:
        return "Dropped by an abort";
    case VANTREL_PAL_AUDIO_END_OF_STREAM:
        return "End of stream";
    }
    return error < 0 ? snd_strerror(error) : "Unknown error";
}

} // namespace velora::platform
