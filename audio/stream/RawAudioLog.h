// The raw audio dumps of the highest log level.
#pragma once

#include "audio/stream/IAudioChunk.h"
#include "common/logging/Log.h"

namespace velora::audio {

inline bool isRawAudioLogged(common::logging::ILogModule const& module)
{
    return common::logging::isEnabled(module, common::logging::LL_AUDIO_DATA);
}

/// Dumps planar samples, interleaved. Ask `isRawAudioLogged` first.
void logRawAudio(common::logging::ILogModule const& module, Array<short> const& samples, int channelCount);

/// Ends the module's dump. It is passed on at any level, since the level may have been lowered in mid-stream.
void logRawAudioEnd(common::logging::ILogModule const& module);

} // namespace velora::audio
