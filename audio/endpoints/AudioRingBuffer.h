#pragma once

#include "audio/endpoints/DefaultAudioInput.h"

namespace velora::audio {

struct sTimedAudioData
{
    Array<short> data;
    long long timeStamp = kNoTimeStamp;
};

/// The packages between the device's thread and `read`. When it is full, the newest package is the one that is lost.
/// Packages of the configured size pass without an allocation. A ring that could not be built refuses everything.
class DefaultAudioInput::AudioRingBuffer
{
public:
    AudioRingBuffer(DeviceEndpoint const& device, int numBuffers, long long numSamplesPerBuffer);
    ~AudioRingBuffer();
    AudioRingBuffer(AudioRingBuffer const&) = delete;
    AudioRingBuffer& operator=(AudioRingBuffer const&) = delete;

    ResultCode write(short const* samples, int count, long long timeStamp);
    ResultCode read(Array<short>& samples, long long& timeStamp);
    void reset();

    /// Its parameters were sound, but its packages found no room.
    bool lacksMemory() const { return lacksMemory_; }

private:
    bool allocate_(long long numSamplesPerBuffer);

    DeviceEndpoint const& device_;
    int const capacity_;
    bool valid_ = false;
    bool lacksMemory_ = false;

    common::Mutex mutex_;
    Array<sTimedAudioData> elements_ ZQ_GUARDED_BY(mutex_);
    int readIndex_ ZQ_GUARDED_BY(mutex_) = 0;
    int fillCount_ ZQ_GUARDED_BY(mutex_) = 0;
    bool overrunReported_ ZQ_GUARDED_BY(mutex_) = false;
};

} // namespace velora::audio
