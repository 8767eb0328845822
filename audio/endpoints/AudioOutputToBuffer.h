#pragma once

#include "audio/endpoints/ImmediateOutput.h"
#include "common/threads/Mutex.h"

namespace velora::audio {

/// Collects audio in memory for the host, across streams. The chunks are kept as they come: each one channel after
/// channel, not interleaved.
class AudioOutputToBuffer final : public ImmediateOutput
{
public:
    AudioOutputToBuffer(char const* instanceName, ResultCode& result, int sampleRate, int samplesPerChannel,
                        int channelCount);
    ~AudioOutputToBuffer() override { unregister_(); }

    /// Without memory it fails, and keeps what it has collected.
    ResultCode write(Array<short> const& samples) override { return finishWrite_(store_(samples)); }
    ResultCode endOfData() override { return RC_OK; }

    /// Any thread may call these two at any time. The result shares the collection's storage, so the next chunk that
    /// arrives while the result is kept costs one copy of the collection.
    Array<short> getData() const;
    void clearData();

private:
    ResultCode store_(Array<short> const& samples);

    mutable common::Mutex mutex_;
    Array<short> collected_ ZQ_GUARDED_BY(mutex_);
};

} // namespace velora::audio
