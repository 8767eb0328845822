/*
 * Writes planar samples to a module's raw audio log in interleaved order, and closes that log with
 * an empty final record.
 */
#include "audio/stream/RawAudioLog.h"

#include "audio/stream/AudioTools.h"

namespace velora::audio {

using common::logging::ILogger;
using common::logging::ILogModule;
using common::logging::LL_AUDIO_DATA;

void logRawAudio(ILogModule const& module, Array<short> const& samples, int channelCount)
{
    Array<short> interleaved;
    // A block that mux refuses is left out; the size is given in bytes.
    if (AudioTools::mux(samples, channelCount, interleaved) == RC_OK)
        ILogger::getInstance()->logData(module, LL_AUDIO_DATA, interleaved.data(), interleaved.count() * sizeof(short),
                                        false);
}

void logRawAudioEnd(ILogModule const& module)
{
    ILogger::getInstance()->logData(module, LL_AUDIO_DATA, nullptr, 0, true);
}

} // namespace velora::audio
