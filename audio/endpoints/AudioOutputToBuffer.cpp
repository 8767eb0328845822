#include "audio/endpoints/AudioOutputToBuffer.h"

#include <algorithm>
#include <climits>

namespace velora::audio {

using common::ScopedLock;

AudioOutputToBuffer::AudioOutputToBuffer(char const* instanceName, ResultCode& result, int sampleRate,
                                         int samplesPerChannel, int channelCount)
{
    reportFailure(result, register_(instanceName, sampleRate, samplesPerChannel, channelCount));
}

Array<short> AudioOutputToBuffer::getData() const
{
    ScopedLock const lock(mutex_);
    return collected_;
}

void AudioOutputToBuffer::clearData()
{
    ScopedLock const lock(mutex_);
    collected_.destroy();
}

ResultCode AudioOutputToBuffer::store_(Array<short> const& samples)
{
    ScopedLock const lock(mutex_);
    std::int64_t const needed = std::int64_t{collected_.count()} + samples.count();
    if (!samples.isValid() || needed > INT_MAX)
        return RC_ERROR;

    // An array grows by exactly what is appended, which would copy the whole collection for every chunk.
    if (needed > collected_.capacity() || collected_.isShared()) {
        Array<short> larger;
        larger.reserve(static_cast<int>(std::min<std::int64_t>(needed + needed / 2, INT_MAX)));
        larger.appendAll(collected_.count(), collected_.data());
        if (!larger.isValid())
            return RC_ERROR;
        collected_ = std::move(larger);
    }
    collected_.appendAll(samples.count(), samples.data());
    return RC_OK;
}

} // namespace velora::audio
