// What the input wrapper and the output wrapper have in common.
#pragma once

#include "audio/api/Owned.h"
#include "audio/stream/AudioFormat.h"
#include "platform/core/Clock.h"

#include <optional>
#include <utility>

namespace velora::audio {

/// The format of an input or output, without side-band information; nothing when it hands out none.
template <class Endpoint>
std::optional<AudioFormat> askFormat(Endpoint& endpoint)
{
    IAudioFormat* handedOut = nullptr;
    endpoint.getAudioFormat(handedOut);
    if (handedOut == nullptr)
        return std::nullopt;
    Owned<AudioFormat> const format(static_cast<AudioFormat*>(handedOut));
    return AudioFormat(format->getSampleType(), format->getFrequency(), format->getSamplesPerChannel(),
                       format->getChannelCount());
}

/// Puts the present in the place of missing time stamps.
class TimeStampFallback
{
public:
    /// Calls `report` for the first of each run of negative time stamps.
    template <class Report>
    long long resolve(long long timeStamp, Report report)
    {
        bool const missing = timeStamp < 0;
        if (!std::exchange(invalidTimeStampLogged_, missing) && missing)
            report();
        return missing ? Vantrel_PAL_getCurrentTime() : timeStamp;
    }

private:
    bool invalidTimeStampLogged_ = false;
};

} // namespace velora::audio
