// Private to the layer.
#pragma once

#include "platform/audio/Audio.h"

namespace velora::platform {

using Error = eVantrel_PAL_Audio_Error;

/// Of an ALSA call, whose result is a count or a negative error number.
inline Error errorOf(long alsaResult)
{
    return alsaResult < 0 ? static_cast<Error>(alsaResult) : VANTREL_PAL_AUDIO_OK;
}

char const* textOf(Error error);

} // namespace velora::platform
