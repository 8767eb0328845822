#pragma once

#include "audio/stream/AudioFormat.h"

namespace velora::audio {

/// One block of audio as a consumer sees it, from its fetch to its return. The producer owns it.
class IAudioChunk
{
public:
    enum eChannelMeaning : int
    {
        CHANNEL_UNSPECIFIED
    };

    /// Each fails for the other sample type. Samples lie channel after channel. The array shares the chunk's storage
    /// and stays intact for as long as it is kept, but let it go before returning the chunk: otherwise the producer
    /// has to allocate new storage.
    virtual ResultCode getAudioData(Array<short>& data) const = 0;
    virtual ResultCode getAudioData(Array<signed char>& data) const = 0;

    /// In whole milliseconds.
    virtual int getDuration() const = 0;
    virtual AudioFormat getAudioFormat() const = 0;
    virtual Array<eChannelMeaning> getChannelMeaning() const = 0;

    /// In milliseconds, or `kNoTimeStamp`.
    virtual long long getTimestamp() const = 0;
    virtual bool isBeginOfStream() const = 0;

    virtual ~IAudioChunk() = default;
};

} // namespace velora::audio
