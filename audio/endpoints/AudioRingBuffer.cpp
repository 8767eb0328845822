#include "audio/endpoints/AudioRingBuffer.h"

#include "audio/endpoints/DeviceOperation.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace velora::audio {

using common::ScopedLock;

namespace {

/// Replaces the content, in the room that `target` has if that is enough. A failure leaves it empty and usable.
bool copyInto(Array<short>& target, short const* samples, int count)
{
    if (!target.isValid()) {
        target.destroy();
        target.setValid();
    }
    short* const room = target.resizeForOverwrite(count);
    if (room != nullptr)
        std::copy_n(samples, count, room);
    else
        target = Array<short>();
    return room != nullptr;
}

} // namespace

DefaultAudioInput::AudioRingBuffer::AudioRingBuffer(DeviceEndpoint const& device, int numBuffers,
                                                    long long numSamplesPerBuffer)
    : device_(device), capacity_(numBuffers)
{
    DeviceTrace const trace(device_, "AudioRingBuffer::AudioRingBuffer");
    if (numBuffers <= 0)
        DEVICE_ERROR(trace, "invalid parameter \"numBuffers\".");
    else if (numSamplesPerBuffer <= 0)
        DEVICE_ERROR(trace, "invalid parameter \"numSamplesPerBuffer\".");
    else if (allocate_(numSamplesPerBuffer))
        valid_ = true;
    else
        lacksMemory_ = true;
    if (lacksMemory_)
        DEVICE_ERROR(trace, "allocating memory for audio ring buffer failed.");
}

DefaultAudioInput::AudioRingBuffer::~AudioRingBuffer()
{
    DeviceTrace const trace(device_, "AudioRingBuffer::~AudioRingBuffer");
}

bool DefaultAudioInput::AudioRingBuffer::allocate_(long long numSamplesPerBuffer)
{
    ScopedLock const lock(mutex_);
    bool ok = numSamplesPerBuffer <= INT_MAX;
    elements_.resize(capacity_, &ok);
    sTimedAudioData* const elements = elements_.writableData(&ok);
    for (int i = 0; ok && i < capacity_; ++i)
        elements[i].data.reserve(static_cast<int>(numSamplesPerBuffer), &ok);
    return ok;
}

ResultCode DefaultAudioInput::AudioRingBuffer::write(short const* samples, int count, long long timeStamp)
{
    DeviceOperation const operation(device_, "AudioRingBuffer::write");
    if (!valid_)
        return DEVICE_FAILURE(operation, "invalid object instantiation.");

    ScopedLock const lock(mutex_);
    if (fillCount_ == capacity_) {
        if (!std::exchange(overrunReported_, true))
            DEVICE_WARNING(operation,
                           "BUFFER OVERRUN: audio data ring buffer full, consumer reads too slow, dumping data.");
        return RC_ERROR;
    }
    overrunReported_ = false;

    sTimedAudioData* const element = elements_.writableAt((readIndex_ + fillCount_) % capacity_);
    if (element == nullptr || !copyInto(element->data, samples, count))
        return RC_ERROR;
    element->timeStamp = timeStamp;
    ++fillCount_;
    return RC_OK;
}

ResultCode DefaultAudioInput::AudioRingBuffer::read(Array<short>& samples, long long& timeStamp)
{
    DeviceOperation const operation(device_, "AudioRingBuffer::read");
    if (!valid_)
        return DEVICE_FAILURE(operation, "invalid object instantiation.");

    ScopedLock const lock(mutex_);
    if (fillCount_ == 0)
        return DEVICE_FAILURE(operation, "audio data ring buffer empty, consumer reads without announcement.");

    sTimedAudioData const& element = elements_[readIndex_];
    if (!copyInto(samples, element.data.data(), element.data.count()))
        return DEVICE_FAILURE(operation, "failed to copy audio data to destination buffer.");
    timeStamp = element.timeStamp;
    readIndex_ = (readIndex_ + 1) % capacity_;
    --fillCount_;
    return RC_OK;
}

void DefaultAudioInput::AudioRingBuffer::reset()
{
    DeviceTrace const trace(device_, "AudioRingBuffer::reset");
    if (!valid_)
        DEVICE_ERROR(trace, "invalid object instantiation.");
    ScopedLock const lock(mutex_);
    fillCount_ = 0;
}

} // namespace velora::audio
